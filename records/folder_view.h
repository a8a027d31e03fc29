// A view of one folder of a file system: the folder itself and the names directly in it,
// and nothing else. A run works on its dossier through such a view, and a backup on its
// folders, so that no operation can create, change or remove anything outside them,
// whatever path it is given.
//
// Paths keep their usual spelling: the folder as it was named (with or without its final
// separator), and the folder followed by an entry's name. Anything else (a subfolder's
// entry, "..", another folder) is refused with a FileError naming the path, before anything
// is done; only what is read may lie elsewhere (the permissions a file is to take).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/file_operations.h"
#include "records/file_system.h"
#include "records/folder_copying.h"
#include "records/forwarding_file.h"

namespace du {

// `folder` with a final separator, as the views take it.
std::string WithFinalSeparator(std::string folder);

// What `path` names in `folder` (which ends with a separator): "" for the folder itself, or
// the name of an entry directly in it; nothing for any other path.
std::optional<std::string> EntryIn(const std::string& folder, const std::string& path);

// The same, refusing any other path with a FileError saying that `operation` was refused.
std::string EntryOf(const std::string& folder, const std::string& path, const FileOperation& operation);

// Why a view of `folder` refuses to open another folder, in the user's language.
std::string NotTheFolder(const std::string& folder);

// The view of a file system that has no folder handles (memory, and the wrappers of tests):
// every operation is checked, then passed on by its path.
class ConfinedFileSystem final : public FileSystemWrapper {
 public:
  ConfinedFileSystem(FileSystem& target, std::string folder);

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  std::optional<FileStatus> Status(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  // `from` may lie anywhere: it is only read.
  void CopyPermissions(const std::string& from, const std::string& to) override;
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  FolderAccess AccessToNames(const std::string& folder) override;
  std::optional<WriteSpeed> MeasureWriting(const std::string& folder) override;
  std::unique_ptr<FileSystem> OpenFolder(const std::string& folder) override;

  // Checks that `path` is the folder or one of its entries.
  const std::string& Checked(const std::string& path, const FileOperation& operation) const;
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

// The same for a backup's folder: the files through `files`, the folders and copies through
// `copying`, both by their checked paths.
class ConfinedFolderView final : public FolderView {
 public:
  ConfinedFolderView(FileSystem& files, FolderCopying& copying, std::string folder);

  FileSystemCapabilities Capabilities() const override { return files_.Capabilities(); }
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override { return files_.Open(path, mode); }
  std::optional<FileStatus> Status(const std::string& path) override { return files_.Status(path); }
  void Remove(const std::string& path) override { files_.Remove(path); }
  void Rename(const std::string& from, const std::string& to) override { files_.Rename(from, to); }
  bool RenameIfFree(const std::string& from, const std::string& to) override { return files_.RenameIfFree(from, to); }
  void CopyPermissions(const std::string& from, const std::string& to) override { files_.CopyPermissions(from, to); }
  void SyncFolder(const std::string& folder) override { files_.SyncFolder(folder); }
  void SyncAll(const std::string& folder) override { files_.SyncAll(folder); }
  std::vector<std::string> ListFolder(const std::string& folder) override { return files_.ListFolder(folder); }
  FolderAccess AccessToNames(const std::string& folder) override { return files_.AccessToNames(folder); }
  std::optional<WriteSpeed> MeasureWriting(const std::string& folder) override { return files_.MeasureWriting(folder); }
  std::unique_ptr<FileSystem> OpenFolder(const std::string& folder) override { return files_.OpenFolder(folder); }

  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override;
  void MakeFolder(const std::string& path) override;
  void RemoveFolder(const std::string& path) override;
  std::uint64_t FreeSpace(const std::string& folder) override;
  std::optional<std::uint64_t> FreeFileNames(const std::string& folder) override { return copying_.FreeFileNames(folder); }
  void ReflinkOrCopy(File& from, const std::string& to) override;
  CopyMade ReflinkOrCopyReading(File& from, const std::string& to, const CopiedBytes& reader) override;
  bool HardLink(File& from, const std::string& to) override;
  bool ExchangeNames(const std::string& a, const std::string& b) override;
  void SetOwnership(const std::string& path, const Ownership& ownership) override;
  bool Within(const std::string& folder, const FileStatus& other) override;

 private:
  ConfinedFileSystem files_;
  FolderCopying& copying_;
};

}  // namespace du
