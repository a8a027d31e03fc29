// A whole file system in memory behind the FileSystem seam, as LevelDB's memenv is behind its
// Env: folders, regular files with their bytes, permission bits, identities, lengths and
// modification times, symbolic links and other kinds planted by tests, advisory locks, and
// files that live on through their handles once their name is gone. Runs on it cost no disk,
// and a whole state is copied in a moment, so that a test may start many runs from the same
// dossier.
//
// Its errors are the POSIX file system's: the same operations named, the same reasons ("No
// such file or directory", ...). It holds nothing on disk: a flush returns at once, and what
// a flush guarantees is for a layer above it to model (the fault injection of the tests).
// One mutex guards everything, so that files may be used from several threads at once; the
// file system must outlive the files opened on it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file_operations.h"
#include "records/file_system.h"
#include "records/folder_copying.h"

namespace du {

class MemoryFileSystem final : public FolderView {
 public:
  // Empty but for its root folder "/" (a relative path is read from the root).
  MemoryFileSystem();
  // A copy of every folder and file, hard links kept as links; files opened on `other` stay
  // with it. Every file keeps its identity, as in a snapshot of a whole volume.
  MemoryFileSystem(const MemoryFileSystem& other);
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;
  ~MemoryFileSystem() override;

  // Thread-safe, with the renames of POSIX; its flushes keep what memory keeps; no blocks shared.
  FileSystemCapabilities Capabilities() const override;
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  std::optional<FileStatus> Status(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  // Permission bits only: the memory has no owners.
  void CopyPermissions(const std::string& from, const std::string& to) override;
  // Memory keeps everything: they check that the folder exists, and return.
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  // A view that checks each path (the memory needs no handles: nothing else changes it).
  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override;
  void MakeFolder(const std::string& path) override;
  void RemoveFolder(const std::string& path) override;
  // What SetFreeSpace set (a tebibyte unless told).
  std::uint64_t FreeSpace(const std::string& folder) override;
  // Always a whole copy.
  void ReflinkOrCopy(File& from, const std::string& to) override;
  // A link of a file opened on this memory (false for any other file).
  bool HardLink(File& from, const std::string& to) override;
  // By the folders of its path, from `folder` up to the root.
  bool Within(const std::string& folder, const FileStatus& other) override;
  // Permission bits only: the memory has no owners.
  void SetOwnership(const std::string& path, const Ownership& ownership) override;

  // For tests.
  void SetFreeSpace(std::uint64_t bytes);
  // Makes the folder and every missing folder above it (mode 0755), as `mkdir -p`.
  void MakeFolders(const std::string& path);
  // A second name for the regular file `existing`, as link(2); an existing `path` is an error.
  void Link(const std::string& existing, const std::string& path);
  void MakeSymbolicLink(const std::string& target, const std::string& path);
  // Something that is neither a file, a folder nor a link: a FIFO.
  void MakeFifo(const std::string& path);
  // The permission bits (07777) of what the name holds, not following a link.
  unsigned Permissions(const std::string& path);
  void SetPermissions(const std::string& path, unsigned mode);
  // A regular file's bytes, and a new regular file (or an existing one emptied) with these.
  std::string ReadFile(const std::string& path);
  void WriteFile(const std::string& path, const std::string& bytes);
  // Removes the name and, when it is a folder, everything in it.
  void RemoveAll(const std::string& path);

  // From and to the disk: the files, folders and symbolic links under the disk folder
  // `diskFolder` become those under `path` (made when missing), with their bytes and
  // permission bits; and back, into a disk folder that is made when missing.
  void Load(const std::string& diskFolder, const std::string& path);
  void Save(const std::string& path, const std::string& diskFolder);

 private:
  friend class MemoryFile;
  struct Node;
  struct Place;

  Place Find(const std::string& path, bool followLast, int depth = 0) const;
  Place FindOrThrow(const FileOperation& operation, const std::string& path, bool followLast) const;
  Node& FolderOrThrow(const FileOperation& operation, const std::string& path) const;
  std::shared_ptr<Node> NewNode(FileStatus::Kind kind, unsigned mode);
  void Add(const Place& place, const FileOperation& operation, const std::string& path, std::shared_ptr<Node> node);
  std::int64_t Tick() { return ++clock_; }

  mutable std::mutex mutex_;
  std::shared_ptr<Node> root_;
  std::uint64_t device_;
  std::uint64_t nextNumber_ = 2;
  std::int64_t clock_;
  std::uint64_t freeSpace_ = std::uint64_t{1} << 40;
};

}  // namespace du
