// A file system that changes nothing on the one beneath it: a dry run of the update.
//
// Files are read from the file system beneath. Everything the run creates, writes, renames or
// removes stays with the dry run: a file of the run's own holds only the pages written to it
// (the rest reads as zeros), and a file beneath that the run changes is copied page by page
// only where it is written. The pages written stay in memory up to a budget, the rest in an
// unnamed scratch file of the system's temporary folder (run/dry_run_pages.h), so that the
// memory a dry run takes does not grow with the files it writes; a full temporary folder ends
// the dry run with a FileError naming it. No file or folder is ever created, changed or
// removed beneath, and no lock is held: a lock is only tried on the file beneath and let go
// at once.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "records/file_system.h"
#include "records/scratch_file.h"
#include "run/dry_run_pages.h"

namespace du {

class DryRunFileSystem final : public FileSystem {
 public:
  // The bytes of pages kept in memory before they go to the scratch file.
  static constexpr std::size_t kMemoryBudget = std::size_t{16} << 20;

  explicit DryRunFileSystem(FileSystem& base, std::size_t memoryBudget = kMemoryBudget,
                            DryRunPages::OpenScratch openScratch = OpenScratchFile);
  ~DryRunFileSystem() override;
  DryRunFileSystem(const DryRunFileSystem&) = delete;
  DryRunFileSystem& operator=(const DryRunFileSystem&) = delete;

  // The base's renames (a dry run takes the way the real one would), and nothing else:
  // one thread at a time (its files are kept unguarded), no folder flushed, no copy.
  FileSystemCapabilities Capabilities() const override;
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  std::optional<FileStatus> Status(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void CopyPermissions(const std::string& from, const std::string& to) override;
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  // As the folder beneath: the run that the check plays would be refused there.
  FolderAccess AccessToNames(const std::string& folder) override { return base_.AccessToNames(folder); }
  std::optional<WriteSpeed> MeasureWriting(const std::string& folder) override { return base_.MeasureWriting(folder); }

  // The most disk space the run's own files took at once, each counted in whole blocks of
  // 4 KiB from its first byte until its last name and open handle were gone: what the run
  // needs free beside the dossier's files at its peak, or more, never less. The space that
  // files beneath give back when the run removes or replaces them is not counted back.
  std::uint64_t PeakSpace() const;

  // Where the bytes of a file live in memory.
  struct Content;
  struct SpaceUse;

 private:
  friend class DryRunFile;

  // The run's own version of a path, if it has one.
  std::shared_ptr<Content> Own(const std::string& path) const;
  // The status of a file of the run's own: the file beneath it started from, if any, with
  // the run's length.
  FileStatus StatusOf(const Content& content);
  // Whether the path holds a file in the run's view.
  bool Present(const std::string& path);
  // A file can be created at `path`: its folder exists beneath.
  void CheckCanCreate(const std::string& path);

  FileSystem& base_;
  std::shared_ptr<DryRunPages> pages_;  // shared with every file's content, which frees its pages
  std::shared_ptr<SpaceUse> space_;     // shared with every file's content, which gives its space back
  std::map<std::string, std::shared_ptr<Content>> own_;  // paths the run created or opened for writing
  std::set<std::string> removed_;                        // paths beneath that the run removed
};

}  // namespace du
