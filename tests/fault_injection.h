// A file system for tests that counts every operation that changes something on disk and,
// at a chosen one, either stops the run the way a killed process or a power cut would, or
// fails it with a chosen system error. It wraps another file system: the real one, or a
// MemoryFileSystem.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records/file_system.h"
#include "records/folder_copying.h"
#include "records/forwarding_file.h"

namespace du {
class MemoryFileSystem;
}

namespace du::test {

// Thrown at a simulated crash. It is no std::exception, so that nothing in the update
// mistakes it for a failure it reports.
struct SimulatedCrash {};

enum class Fault {
  kNone,
  kCrash,         // the process dies: this operation and every later one do not happen
  // kCrash, and every file loses what was written to it since it was last flushed, and
  // every folder the creations, renames and deletions made in it since it was last flushed
  kPowerCut,
  kDiskFull,      // this operation fails with ENOSPC; later ones work
  kIoError,       // EIO
  kAccessDenied,  // EACCES
};

const char* FaultName(Fault fault);

// One operation that changes something on disk, as the wrapped file system saw it.
struct Mutation {
  // create, open (an existing file, for writing), replace, write, sync, rename, delete,
  // permissions, sync-folder, sync-all
  std::string kind;
  std::string path;  // the file (for rename: the new name; `from` holds the old one)
  std::string from;
};

// A power cut also takes back the renames, creations and removals of folders in a folder
// whose entries were not flushed since: a folder made since goes with all it holds, and a
// folder renamed since takes its flushed name back.
class FaultInjectingFileSystem final : public FileSystemWrapper {
 public:
  // Flushes reach `base` only when `flushToDisk` is set: what a flush guarantees is what the
  // power cut of this file system honours, and the tests run faster without waiting for disks.
  explicit FaultInjectingFileSystem(FileSystem& base = SystemFileSystem(), bool flushToDisk = false);
  // Over a MemoryFileSystem, the files kept for a power cut are second names in that memory.
  // Removes the files it kept for a power cut.
  ~FaultInjectingFileSystem() override;
  FaultInjectingFileSystem(const FaultInjectingFileSystem&) = delete;
  FaultInjectingFileSystem& operator=(const FaultInjectingFileSystem&) = delete;

  // The `operation`-th mutating operation (from 1) meets `fault`.
  void InjectAt(std::int64_t operation, Fault fault);
  std::int64_t MutationCount() const { return static_cast<std::int64_t>(log_.size()); }
  const std::vector<Mutation>& Log() const { return log_; }
  // The file named by the operation the fault hit.
  const std::string& FaultPath() const { return faultPath_; }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  std::optional<FileStatus> Status(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void CopyPermissions(const std::string& from, const std::string& to) override;
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;

 private:
  friend class FaultInjectingFile;
  friend class FaultInjectingFolderCopying;
  using FileId = std::pair<std::uint64_t, std::uint64_t>;  // device and inode

  // Throws SimulatedCrash once the process has "died".
  void CheckAlive() const;
  bool FaultIsNext() const;
  // Counts and records one mutating operation, then meets the fault when it is this one.
  void Mutate(const char* kind, const std::string& path, const std::string& from = {});
  // Remembers what a file held when it was last flushed, before its first change since:
  // read through `open` when given, else from `path`.
  void BeforeDataChange(const FileId& id, File* open, const std::string& path);
  void Flushed(const FileId& id) { unflushed_.erase(id); }
  void LoseUnflushedData();
  // The folder's entries as its last flush left them on disk, taken when the run first
  // changes something in it.
  void WatchFolder(const std::string& folder);
  void FolderFlushed(const std::string& folder);
  // Before a name is removed or renamed: the file it names is kept under a second name
  // when a flushed entry names it, so that a power cut can bring it back.
  void KeepForPowerCut(const std::string& path);
  // Every watched folder goes back to its flushed entries.
  void LoseUnflushedEntries();
  // What is watched in the folder `from` (and the folders in it) is watched in `to`; nowhere
  // when `to` is "" (the folder is gone). Both end with a separator.
  void MoveWatchedFolders(const std::string& from, const std::string& to);
  // The folders of `folder` go back to their flushed names; those made since go.
  void LoseUnflushedFolders(const std::string& folder, const std::map<std::string, FileId>& flushed);
  // The folder that holds second names, beside the parent of `path`'s folder; made when first needed.
  const std::string& KeptFolder(const std::string& path);
  void RemoveTree(const std::string& path);
  // The file a name holds (a link is not followed), and the entries of a folder, in `base_`.
  FileId IdOf(const std::string& path);
  std::map<std::string, FileId> EntriesOf(const std::string& folder);
  // What power cuts need of `base_` beyond the seam: second names for its files.
  bool MakeKeptFolder(const std::string& path);
  void Link(const std::string& existing, const std::string& path);


  FileSystem& base_;
  MemoryFileSystem* memory_;  // `base_` when it is one
  bool flushToDisk_;
  std::int64_t faultAt_ = 0;
  Fault fault_ = Fault::kNone;
  bool crashed_ = false;
  std::string faultPath_;
  std::vector<Mutation> log_;
  std::map<FileId, std::string> unflushed_;  // what each changed file held at its last flush
  std::set<std::string> folders_;            // where to look for those files after a power cut
  std::map<std::string, std::map<std::string, FileId>> flushedEntries_;  // folder -> name -> file
  std::string keptFolder_;                   // beside the dossier folder, made when first needed
  std::map<FileId, std::string> kept_;       // file -> its second name
};

// The folders and copies of a backup or a restore, counted and faulted by `faulty` as its
// files are: making and removing a folder and setting permissions are mutations, and a copy
// is a whole copy made through `faulty`. The folders themselves are made in `base`, the file
// system `faulty` wraps.
class FaultInjectingFolderCopying final : public FolderCopying {
 public:
  FaultInjectingFolderCopying(FaultInjectingFileSystem& faulty, FolderCopying& base) : faulty_(faulty), base_(base) {}
  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override;
  void MakeFolder(const std::string& path) override;
  void RemoveFolder(const std::string& path) override;
  std::uint64_t FreeSpace(const std::string& folder) override;
  void ReflinkOrCopy(File& from, const std::string& to) override;
  // A link, counted as one mutation, of the file beneath `from` (opened through `faulty`),
  // made by `base`.
  bool HardLink(File& from, const std::string& to) override;
  void SetOwnership(const std::string& path, const Ownership& ownership) override;

 private:
  FaultInjectingFileSystem& faulty_;
  FolderCopying& base_;
};

}  // namespace du::test
