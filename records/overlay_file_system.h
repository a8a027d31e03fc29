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
// A copy whose map reads nothing but the record is only noted (DeferRecordCopy) and made
// when its file is first opened, renamed, or the run commits; the copies of a file converted
// several times in a row run as one, and a file deleted before it is needed is never
// written. A shadow file such a copy reads stays as it is until the copy is made.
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

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool Exists(const std::string& path) override;
  std::optional<FileStatus> Status(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void CopyPermissions(const std::string& from, const std::string& to) override;
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  // Takes on copies from an untouched original file, or from a file whose own copy is still
  // to be made (the two maps then run as one), into a new file that is the run's own and
  // empty. The new file's records are written only when something opens or renames it, or
  // at TakeOperations; a new file deleted before that is never written at all, so a file
  // converted several times in a row is written once.
  std::optional<std::int64_t> DeferRecordCopy(const RecordCopy& copy, const RecordMapper& map) override;

  // What turns the dossier on disk into the run's view: every replacement first, then every
  // deletion, each name once. The deferred copies are written first, so a flush after this
  // call holds every shadow file whole. From this call on, the shadow files are the commit's
  // and the overlay no longer removes them.
  std::vector<CommitOperation> TakeOperations();

  // Where a file's bytes live while the run works on it (one per file, like an inode).
  struct Content;

 private:
  friend class OverlayFile;

  enum class State { kOriginal, kShadow, kDeleted };
  // A copy taken on and not made yet: the records of a file on disk that nothing changes
  // before the copy is made, mapped.
  struct DeferredCopy {
    std::string source;      // an original file, a shadow file, or a shadow file kept for it
    std::string sourceName;  // the name whose shadow file `source` is; "" for the others
    std::size_t sourceLength;
    std::int64_t records;
    struct Step {
      RecordMapper map;  // reads only the record and keeps no state: copies may run at once
      std::size_t newLength;
    };
    std::vector<Step> steps;  // one map after the other
    std::size_t NewLength() const { return steps.back().newLength; }
  };
  struct Node {
    State state;
    std::weak_ptr<Content> open;  // the bytes as the open handles see them, while any is open
    std::shared_ptr<const DeferredCopy> deferred;  // the shadow file is empty until it is made
  };

  bool IsPrivate(const std::string& path) const;
  std::string ShadowOf(const std::string& path) const;
  void CheckInFolder(const std::string& path) const;
  // What a name holds in the run's view; nothing when it never existed or was deleted.
  std::optional<State> Current(const std::string& path);
  // The file on disk that holds a name's bytes now.
  std::string PhysicalPath(const std::string& path, const std::string& operation);
  std::shared_ptr<Content> LiveContent(const std::string& path);
  std::shared_ptr<Content> OpenContent(const std::string& path, State state, bool forWriting);
  // The name's bytes are now those of `file`, its shadow file.
  std::shared_ptr<Content> ReplaceContent(const std::string& path, std::unique_ptr<File> file);
  // An empty shadow file for a name, in place of the one it may have.
  std::unique_ptr<File> NewShadowFile(const std::string& path);
  // Writes the records of a name's deferred copy into its shadow file, if it has one.
  void MakeDeferredCopy(const std::string& path);
  // Makes every deferred copy, on several threads when the file system allows them.
  void MakeAllDeferredCopies();
  // `final`: the copy is made for the commit, which flushes it next.
  void WriteDeferredCopy(const std::string& path, const DeferredCopy& copy, bool final);
  // Whether deferred copies read the shadow file of `path`; making them, before that
  // shadow file changes; keeping it under another name for them when the name goes.
  bool CopiesRead(const std::string& path) const;
  void MakeCopiesReading(const std::string& path);
  void KeepForCopies(const std::string& path);
  // Forgets a deferred copy that is not to be made; a kept file nothing reads any more goes.
  void DropDeferredCopy(Node& node);
  void ReleaseSource(const std::string& source);
  // The deferred copy of a name, or null.
  std::shared_ptr<const DeferredCopy> DeferredCopyOf(const std::string& path) const;
  // Gives `content` its own file before its first change: the original stays as it was.
  void CopyOnWrite(Content& content);
  void CopyFile(const std::string& from, const std::string& to);
  // The name is gone: deleted at the commit when it was an original, forgotten otherwise.
  void Forget(const std::string& path);

  FileSystem& base_;
  std::string folder_;
  std::map<std::string, Node> nodes_;
  bool committing_ = false;
  int unnamedFiles_ = 0;
  std::set<std::string> keptFiles_;  // shadow files kept for deferred copies after their name went
  int keptCount_ = 0;
};

// Removes what an interrupted run left in `folder` besides the original files: the
// temporary files of rewrites and the shadow files of a run that did not commit.
void RemoveLeftoversOfInterruptedRun(FileSystem& fs, const std::string& folder);

}  // namespace du
