// The dossier as the stages of a run see it, kept apart from the dossier on disk until the
// run commits.
//
// No file that existed when the run started is changed, replaced or deleted while the
// stages run. A file the run creates, rewrites or renames into place lives in a shadow file
// beside its final name (the name followed by kShadowSuffix); a file the run deletes is only
// marked deleted. Reading a name gives the run's own version of it. At the end the driver
// asks for the list of operations that make the run's view the dossier's files, and applies
// it through the commit journal. A run that stops before that leaves every original file as
// it was, and only shadow files that the next run removes.
//
// The overlay knows names and copy-on-write only. Copies that the run puts off until their
// result is needed are the business of the run's CopyScheduler, which works in front of the
// overlay and reads and writes the files on disk that ClosedFileOf names.
//
// The temporary files of published rewrites (names ending in kTemporarySuffix) are private
// to the run and go to disk under their own names.
//
// Flushing is left to the commit: Sync, SyncFolder and SyncAll do nothing here.
//
// Every path the run changes must be a file directly inside the dossier folder. Files opened
// through the overlay must be closed before it is destroyed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_operations.h"
#include "records/file_system.h"

namespace du {

inline constexpr std::string_view kShadowSuffix = ".dossier-update-new";

// One step of the commit: a file name inside the dossier folder and its final state.
struct CommitOperation {
  enum class Kind {
    kReplace,  // the shadow file (name & kShadowSuffix) takes the name
    kDelete,   // the file of that name is removed
  };
  Kind kind;
  std::string name;

  bool operator==(const CommitOperation&) const = default;
};

class OverlayFileSystem final : public FileSystem {
 public:
  OverlayFileSystem(FileSystem& base, std::string folder);
  // A run that did not reach its commit takes its shadow files away again (best effort).
  ~OverlayFileSystem() override;
  OverlayFileSystem(const OverlayFileSystem&) = delete;
  OverlayFileSystem& operator=(const OverlayFileSystem&) = delete;

  // The disk's, except: one thread at a time (the run's view is kept unguarded), no folder
  // flushed (SyncFolder and SyncAll do nothing here) and no copy of its own.
  FileSystemCapabilities Capabilities() const override;
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  std::optional<FileStatus> Status(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void CopyPermissions(const std::string& from, const std::string& to) override;
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  // Where the bytes of a name rest on disk while no handle has it open: the original file
  // itself, which the run never changes, or the run's own shadow file, which changes only
  // through this overlay. Nothing when the name is missing, private to the run, or open.
  struct DiskFile {
    std::string path;
    bool original;
  };
  std::optional<DiskFile> ClosedFileOf(const std::string& path);
  // Removes a name of the run's own (one whose bytes are a shadow file) from the run's view,
  // like Remove, but renames its shadow file to `keptPath` instead of deleting it: that file
  // then belongs to the caller, who removes it. `keptPath` ends with kShadowSuffix, so that
  // a run that stops takes it away with its shadow files.
  void RemoveKeepingFile(const std::string& path, const std::string& keptPath);
  // Whether a name is private to the run (a temporary file of a published rewrite): such a
  // name goes to disk as it is.
  bool IsPrivate(const std::string& path) const;
  // The file system beneath, where the files that ClosedFileOf names are.
  FileSystem& Disk() const { return base_; }

  // What turns the dossier on disk into the run's view: every replacement first, then every
  // deletion, each name once. From this call on, the shadow files are the commit's and the
  // overlay no longer removes them.
  std::vector<CommitOperation> TakeOperations();

  // The original file whose owner, group and permissions the run's file of this name is to
  // take: the dossier's file of that name when it had one, else the original that the
  // file's bytes were copied, converted, renamed or published from; "" when there is none.
  std::string PermissionSourceOf(const std::string& path);
  // The bytes of `path` are converted from those of `from` (a copy made later).
  void NoteConvertedFrom(const std::string& path, const std::string& from);

  // Where a file's bytes live while the run works on it (one per file, like an inode).
  struct Content;

 private:
  friend class OverlayFile;

  enum class State { kOriginal, kShadow, kDeleted };
  struct Node {
    State state;
    std::weak_ptr<Content> open;  // the bytes as the open handles see them, while any is open
  };

  std::string ShadowOf(const std::string& path) const;
  void CheckInFolder(const std::string& path) const;
  // Ends the run when a name the run looks for is missing but the folder holds it in
  // another letter case: the run would otherwise leave that file behind.
  void RefuseOtherCaseOf(const std::string& path);
  // What a name holds in the run's view; nothing when it never existed or was deleted.
  std::optional<State> Current(const std::string& path);
  // The file on disk that holds a name's bytes now.
  std::string PhysicalPath(const std::string& path, const FileOperation& operation);
  std::shared_ptr<Content> LiveContent(const std::string& path);
  std::shared_ptr<Content> OpenContent(const std::string& path, State state, bool forWriting);
  // The name's bytes are now those of `file`, its shadow file.
  std::shared_ptr<Content> ReplaceContent(const std::string& path, std::unique_ptr<File> file);
  // An empty shadow file for a name, in place of the one it may have.
  std::unique_ptr<File> NewShadowFile(const std::string& path);
  // Gives `content` its own file before its first change: the original stays as it was.
  void CopyOnWrite(Content& content);
  void CopyFile(const std::string& from, const std::string& to);
  // The name is gone: deleted at the commit when it was an original, forgotten otherwise.
  void Forget(const std::string& path);

  FileSystem& base_;
  std::string folder_;
  std::map<std::string, Node> nodes_;
  bool committing_ = false;
  std::set<std::string> keptPaths_;  // files kept for the caller (RemoveKeepingFile); gone if the run fails
  // The folder's names by their case-folded form (run/dossier_names.h), once a name was missing.
  std::optional<std::map<std::string, std::string>> originalNames_;
  std::map<std::string, std::string> origins_;             // a new name -> see PermissionSourceOf
  std::map<std::string, std::string> privateOrigins_;      // the same for the run-private files
  int unnamedFiles_ = 0;
};

// Removes what an interrupted run of the dossier of this code left in `folder` besides the
// original files: the temporary files of rewrites and the shadow files of a run that did
// not commit (only names the update itself gives: see IsUpdateFileName).
void RemoveLeftoversOfInterruptedRun(FileSystem& fs, const std::string& folder, const std::string& dossierCode);

}  // namespace du
