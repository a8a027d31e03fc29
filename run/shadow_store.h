// Where the bytes of the run's own files rest until the commit: in memory while they are
// small, in the dossier's folder otherwise.
//
// Many files a run produces are read by a later step and deleted before the commit (an
// intermediate release of a file converted several times over). Held in memory, such a file
// never reaches the disk: no file is created, written, renamed or deleted for it. A file
// that grows past its share of the memory (MemoryBudget) moves to the disk, under its own
// name, and stays there. At the commit every file still held in memory is written to the
// disk under its name (Settle), so that from there on the commit sees only files on disk.
//
// The run's own files are those whose names the update gives (shadow files and the files
// kept for pending copies); the folder holds none of them when the run starts, since the
// leftovers of an earlier run are removed first. Any other path is passed to the disk. A file
// the store puts on the disk is created there (OpenMode::kCreateNew): one that another program
// put under that name meanwhile ends the run rather than being written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/file_system.h"

namespace du {

// The ending of every name of the run's own files.
inline constexpr std::string_view kShadowSuffix = ".dossier-update-new";

struct MemoryBudget {
  std::size_t perFile = std::size_t{5} << 18;  // a file that grows past this moves to the disk
  std::size_t total = std::size_t{8} << 20;    // what all the files in memory may hold at once
};

// Files the run already holds open, by path: an original is read through the open file
// rather than opened again (read only; the map may be emptied, never changed otherwise, while
// the store uses it).
using HeldFiles = std::map<std::string, File*>;

class ShadowStore final {
 public:
  // `held`: none, or the originals the run holds open (it outlives the store).
  ShadowStore(FileSystem& disk, MemoryBudget budget, const HeldFiles* held = nullptr);
  ShadowStore(const ShadowStore&) = delete;
  ShadowStore& operator=(const ShadowStore&) = delete;

  // As FileSystem::Open; an original held open is read through its open file. A file of the run's own that is neither in memory nor on disk is
  // created in memory (kCreate, kReplace); kReplace of one in memory empties it. Files
  // opened here share their bytes, as open files of one file on disk do.
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode);
  // Opens, on the disk, a file of the run's own that no file in memory holds: safe from
  // several threads at once while nothing else here is called (the commit's copies).
  std::unique_ptr<File> OpenOnDisk(const std::string& path, OpenMode mode) const;
  std::optional<FileStatus> Status(const std::string& path);
  // The open file of an original the run holds, or none.
  File* HeldFile(const std::string& path) const;
  bool Exists(const std::string& path) { return Status(path).has_value(); }
  // The name is gone; files open keep reading its bytes.
  void Remove(const std::string& path);
  void Rename(const std::string& from, const std::string& to);
  // Removes the file wherever it is, asking the disk itself (a run that fails takes its files
  // away, also those OpenOnDisk made); nothing when there is none.
  void RemoveIfPresent(const std::string& path);
  // Whether the file is held in memory now.
  bool InMemory(const std::string& path) const { return memory_.contains(path); }
  // Takes away an empty file of the run's own, so that a copy made at the commit creates it on
  // the disk itself (OpenOnDisk with OpenMode::kCreateNew). A file in memory that holds bytes
  // is a logic error.
  void Vacate(const std::string& path);

  // The files held in memory, each written to the disk by SettleOne (several at once, while
  // nothing else here is called but OpenOnDisk and the reads of open files), then Settled.
  std::vector<std::string> FilesInMemory() const;
  // Each file held in memory, by path, with its length.
  std::map<std::string, std::uint64_t> MemoryFileLengths() const;
  void SettleOne(const std::string& path) const;
  void Settled();

  FileSystem& Disk() const { return disk_; }

  struct Bytes;

 private:
  friend class StoredFile;

  bool IsOwnFile(const std::string& path) const;
  // Moves a file of memory to the disk under its name, as it is.
  void Spill(Bytes& bytes);
  // Whether a file in memory may grow to `newSize` bytes within the budget.
  bool MayGrow(const Bytes& bytes, std::size_t newSize) const;

  FileSystem& disk_;
  MemoryBudget budget_;
  const HeldFiles* held_;
  std::map<std::string, std::shared_ptr<Bytes>> memory_;  // by path
  std::set<std::string> onDisk_;  // the run's own files this store put on the disk
  std::size_t memoryBytes_ = 0;
};

}  // namespace du
