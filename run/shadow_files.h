// The dossier's files as the run's staged change holds them, kept apart from the dossier on
// disk until the run commits: the names and the shadow files of the change.
//
// No file that existed when the run started is changed, replaced or deleted while the
// stages run. A file the run creates or rewrites lives in a shadow file beside its final
// name (the name followed by kShadowSuffix); a file the run deletes is only marked deleted.
// Reading a name gives the run's own version of it. At the end the staged change asks for
// the list of operations that make the run's view the dossier's files, and the commit
// applies it through the commit journal. A run that stops before that leaves every original
// file as it was, and only shadow files that the next run removes.
//
// Flushing is left to the commit: the files opened here are never flushed.
//
// Every path the run changes must be a file directly inside the dossier folder. Files opened
// here must be closed before the shadow files are destroyed.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "records/file_system.h"
#include "run/shadow_store.h"

namespace du {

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

class ShadowFiles final {
 public:
  // `base`: the dossier's folder, where the originals are and the shadow files go (those
  // that fit in `budget` stay in memory until the commit: run/shadow_store.h).
  // `held`: see ShadowStore.
  ShadowFiles(FileSystem& base, std::string folder, MemoryBudget budget = {}, const HeldFiles* held = nullptr);
  // A run that did not reach its commit takes its shadow files away again (best effort).
  ~ShadowFiles();
  ShadowFiles(const ShadowFiles&) = delete;
  ShadowFiles& operator=(const ShadowFiles&) = delete;

  // The run's version of a name. kRead: as it is (a missing name is an error). kCreate: open
  // for writing, created empty when missing; an original is copied into its shadow file at
  // its first write. kReplace: an empty shadow file, with the original's permissions when
  // the name had one. kAppend is refused.
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode);
  // The status of the file that holds the name's bytes now; nothing when it is missing.
  std::optional<FileStatus> Status(const std::string& path);
  bool Exists(const std::string& path) { return Current(path).has_value(); }
  // Whether the name holds the dossier's own file, untouched by the run.
  bool IsOriginal(const std::string& path) { return Current(path) == State::kOriginal; }
  // The name is gone from the run's view; open files keep reading its bytes.
  void Remove(const std::string& path);
  // Where the bytes of a name rest on disk while no handle has it open: the original file
  // itself, which the run never changes, or the run's own shadow file, which changes only
  // through these shadow files. Nothing when the name is missing or open.
  struct DiskFile {
    std::string path;
    bool original;
  };
  std::optional<DiskFile> ClosedFileOf(const std::string& path);
  // Gives a name that is missing, or an original with no handle open, a shadow file that is
  // not on disk yet: the caller creates and writes it (at the name & kShadowSuffix) before
  // anything opens the name, and then says so (Written). Until then the name exists, and
  // removing it removes no file. Its permissions are the commit's to give.
  void Reserve(const std::string& path);
  void Written(const std::string& path);
  // Removes a name of the run's own (one whose bytes are a shadow file) from the run's view,
  // like Remove, but renames its shadow file to `keptPath` instead of deleting it: that file
  // then belongs to the caller, who removes it. `keptPath` ends with kShadowSuffix, so that
  // a run that stops takes it away with its shadow files.
  void RemoveKeepingFile(const std::string& path, const std::string& keptPath);
  // Where the files that ClosedFileOf names are: the originals on disk, the shadow files in
  // memory or on disk.
  ShadowStore& Store() { return store_; }
  const ShadowStore& Store() const { return store_; }

  // What turns the dossier on disk into the run's view: every replacement first, then every
  // deletion, each name once. From this call on, the shadow files are the commit's and the
  // shadow files are no longer removed here. The caller has written every shadow file held
  // in memory to the disk first (ShadowStore::Settle...).
  std::vector<CommitOperation> TakeOperations();

  // The original file whose owner, group and permissions the run's file of this name is to
  // take: the dossier's file of that name when it had one, else the original that the
  // file's bytes were converted from; "" when there is none.
  std::string PermissionSourceOf(const std::string& path);
  // The bytes of `path` are converted from those of `from` (a copy made later).
  void NoteConvertedFrom(const std::string& path, const std::string& from);

  // Where a file's bytes live while the run works on it (one per file, like an inode).
  struct Content;

 private:
  friend class ShadowFile;

  enum class State { kOriginal, kShadow, kDeleted };
  struct Node {
    State state;
    std::weak_ptr<Content> open;  // the bytes as the open handles see them, while any is open
    bool onDisk = true;           // kShadow: the shadow file exists (see Reserve)
  };

  std::string ShadowOf(const std::string& path) const;
  void CheckInFolder(const std::string& path) const;
  // Whether the folder held a file of that name when the run started. Ends the run when it
  // holds the name in another letter case only, which the run would otherwise leave behind.
  bool HasOriginal(const std::string& path);
  // What a name holds in the run's view; nothing when it never existed or was deleted.
  std::optional<State> Current(const std::string& path);
  std::shared_ptr<Content> LiveContent(const std::string& path);
  std::shared_ptr<Content> OpenContent(const std::string& path, State state, bool forWriting);
  // The name's bytes are now those of `file`, its shadow file.
  std::shared_ptr<Content> ReplaceContent(const std::string& path, std::unique_ptr<File> file);
  // An empty shadow file for a name, in place of the one it may have.
  std::unique_ptr<File> NewShadowFile(const std::string& path);
  // Gives `content` its own file before its first change: the original stays as it was.
  void CopyOnWrite(Content& content);
  // The name is gone: deleted at the commit when it was an original, forgotten otherwise.
  void Forget(const std::string& path);

  FileSystem& base_;
  ShadowStore store_;
  std::string folder_;
  std::map<std::string, Node> nodes_;
  bool committing_ = false;
  std::set<std::string> keptPaths_;  // files kept for the caller (RemoveKeepingFile); gone if the run fails
  // The folder's names by their case-folded form (run/dossier_names.h), read at the first lookup.
  std::optional<std::map<std::string, std::string>> originals_;
  std::map<std::string, std::string> origins_;  // a new name -> see PermissionSourceOf
  int unnamedFiles_ = 0;
};

// Removes what an interrupted run of the dossier of this code left in `folder` besides the
// original files: the temporary files of rewrites and the shadow files of a run that did
// not commit (only names the update itself gives: see IsUpdateFileName).
void RemoveLeftoversOfInterruptedRun(FileSystem& fs, const std::string& folder, const std::string& dossierCode);

}  // namespace du
