#include "records/folder_view.h"

#include "base/errors.h"
#include "base/path_syntax.h"

namespace du {

std::string WithFinalSeparator(std::string folder) {
  if (folder.empty()) return folder;  // the current folder
  if (kFolderSeparators.find(folder.back()) == std::string_view::npos) folder += kFolderSeparator;
  return folder;
}

std::optional<std::string> EntryIn(const std::string& folder, const std::string& path) {
  if (path == folder || (!folder.empty() && path == folder.substr(0, folder.size() - 1))) return "";
  if (path.starts_with(folder)) {
    std::string name = path.substr(folder.size());
    if (IsPlainFileName(name)) return name;
  }
  return std::nullopt;
}

std::string EntryOf(const std::string& folder, const std::string& path, const std::string& operation) {
  if (std::optional<std::string> name = EntryIn(folder, path)) return *name;
  throw FileError(operation, path, "it is not in the folder '" + folder + "', the only one this run works in");
}

ConfinedFileSystem::ConfinedFileSystem(FileSystem& target, std::string folder)
    : FileSystemWrapper(target), folder_(WithFinalSeparator(std::move(folder))) {}

const std::string& ConfinedFileSystem::Checked(const std::string& path, const std::string& operation) const {
  EntryOf(folder_, path, operation);
  return path;
}

std::unique_ptr<File> ConfinedFileSystem::Open(const std::string& path, OpenMode mode) {
  return FileSystemWrapper::Open(Checked(path, "open"), mode);
}

std::optional<FileStatus> ConfinedFileSystem::Status(const std::string& path) {
  return FileSystemWrapper::Status(Checked(path, "look for"));
}

void ConfinedFileSystem::Remove(const std::string& path) { FileSystemWrapper::Remove(Checked(path, "delete")); }

void ConfinedFileSystem::Rename(const std::string& from, const std::string& to) {
  FileSystemWrapper::Rename(Checked(from, "rename"), Checked(to, "rename '" + from + "' to"));
}

void ConfinedFileSystem::CopyPermissions(const std::string& from, const std::string& to) {
  FileSystemWrapper::CopyPermissions(from, Checked(to, "set the permissions of"));
}

void ConfinedFileSystem::SyncFolder(const std::string& folder) {
  FileSystemWrapper::SyncFolder(Checked(folder, "flush the folder"));
}

void ConfinedFileSystem::SyncAll(const std::string& folder) {
  FileSystemWrapper::SyncAll(Checked(folder, "flush the file system of"));
}

std::vector<std::string> ConfinedFileSystem::ListFolder(const std::string& folder) {
  return FileSystemWrapper::ListFolder(Checked(folder, "list the folder"));
}

std::unique_ptr<FileSystem> ConfinedFileSystem::OpenFolder(const std::string& folder) {
  if (!EntryOf(folder_, folder, "open the folder").empty()) {
    throw FileError("open the folder", folder, "it is not the folder '" + folder_ + "', the only one this run works in");
  }
  return std::make_unique<ConfinedFileSystem>(Target(), folder_);
}

std::unique_ptr<FileSystem> FileSystem::OpenFolder(const std::string& folder) {
  return std::make_unique<ConfinedFileSystem>(*this, folder);
}

ConfinedFolderView::ConfinedFolderView(FileSystem& files, FolderCopying& copying, std::string folder)
    : files_(files, std::move(folder)), copying_(copying) {}

std::unique_ptr<FolderView> ConfinedFolderView::OpenCopyingFolder(const std::string& folder) {
  const std::optional<FileStatus> status = files_.Status(files_.Checked(folder, "open the folder"));
  if (!status) throw FileError("open the folder", folder, "No such file or directory");
  if (status->kind != FileStatus::Kind::kFolder) throw FileError("open the folder", folder, "it is not a folder");
  return std::make_unique<ConfinedFolderView>(files_.Target(), copying_, folder);
}

void ConfinedFolderView::MakeFolder(const std::string& path) { copying_.MakeFolder(files_.Checked(path, "create the folder")); }

void ConfinedFolderView::RemoveFolder(const std::string& path) {
  copying_.RemoveFolder(files_.Checked(path, "remove the folder"));
}

std::uint64_t ConfinedFolderView::FreeSpace(const std::string& folder) {
  return copying_.FreeSpace(files_.Checked(folder, "read the free space of"));
}

void ConfinedFolderView::ReflinkOrCopy(File& from, const std::string& to) {
  copying_.ReflinkOrCopy(from, files_.Checked(to, "copy '" + from.Path() + "' to"));
}

bool ConfinedFolderView::ExchangeNames(const std::string& a, const std::string& b) {
  return copying_.ExchangeNames(files_.Checked(a, "swap the names of"), files_.Checked(b, "swap the names of"));
}

bool ConfinedFolderView::HardLink(File& from, const std::string& to) {
  return copying_.HardLink(from, files_.Checked(to, "link '" + from.Path() + "' as"));
}

void ConfinedFolderView::SetOwnership(const std::string& path, const Ownership& ownership) {
  copying_.SetOwnership(files_.Checked(path, "set the permissions of"), ownership);
}

}  // namespace du
