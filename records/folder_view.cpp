/*
 * Confines file operations to one folder by comparing path strings, then passes the accepted path
 * on unchanged. EntryIn decides, EntryOf turns a refusal into a FileError, and the overrides call
 * Checked inside the arguments of the forwarded call, so a refused path throws before the target
 * is reached. ConfinedFolderView keeps a ConfinedFileSystem for checks and file work, and sends
 * folder and copy work to a FolderCopying. Both views hold references, so the objects beneath must
 * outlive them.
 */
#include "records/folder_view.h"

#include <cerrno>

#include "base/errors.h"
#include "base/messages.h"
#include "base/path_syntax.h"
#include "base/system_reason.h"

namespace du {

std::string WithFinalSeparator(std::string folder) {
  // A separator added to an empty name would turn the current folder into the root, and back()
  // needs at least one character.
  if (folder.empty()) return folder;  // the current folder
  if (kFolderSeparators.find(folder.back()) == std::string_view::npos) folder += kFolderSeparator;
  return folder;
}

std::string NotTheFolder(const std::string& folder) {
  return Substitute(Tr("it is not the folder '{1}', the only one this run works in"), {folder});
}

std::optional<std::string> EntryIn(const std::string& folder, const std::string& path) {
  if (path == folder || (!folder.empty() && path == folder.substr(0, folder.size() - 1))) return "";
  // The final separator of `folder` keeps its siblings out: with "a/b/", the path "a/b/x" leaves
  // "x", while "a/bc/x" does not match. With an empty folder the whole path is taken as the name.
  if (path.starts_with(folder)) {
    std::string name = path.substr(folder.size());
    if (IsPlainFileName(name)) return name;
  }
  return std::nullopt;
}

std::string EntryOf(const std::string& folder, const std::string& path, const FileOperation& operation) {
  if (std::optional<std::string> name = EntryIn(folder, path)) return *name;
  throw FileError(operation, path, Substitute(Tr("it is not in the folder '{1}', the only one this run works in"), {folder}));
}

ConfinedFileSystem::ConfinedFileSystem(FileSystem& target, std::string folder)
    : FileSystemWrapper(target), folder_(WithFinalSeparator(std::move(folder))) {}

const std::string& ConfinedFileSystem::Checked(const std::string& path, const FileOperation& operation) const {
  // Only the throw matters here, so the entry's name is dropped. The caller gets its own string
  // back, not a copy, and the reference lasts no longer than that string.
  EntryOf(folder_, path, operation);
  return path;
}

std::unique_ptr<File> ConfinedFileSystem::Open(const std::string& path, OpenMode mode) {
  return FileSystemWrapper::Open(Checked(path, op::kOpen), mode);
}

std::optional<FileStatus> ConfinedFileSystem::Status(const std::string& path) {
  return FileSystemWrapper::Status(Checked(path, op::kLookFor));
}

void ConfinedFileSystem::Remove(const std::string& path) { FileSystemWrapper::Remove(Checked(path, op::kDelete)); }

void ConfinedFileSystem::Rename(const std::string& from, const std::string& to) {
  // Both names are checked before the rename begins, so a refused `to` leaves `from` where it was.
  FileSystemWrapper::Rename(Checked(from, op::kRename), Checked(to, op::kRenameTo.On(from)));
}

void ConfinedFileSystem::CopyPermissions(const std::string& from, const std::string& to) {
  FileSystemWrapper::CopyPermissions(from, Checked(to, op::kSetPermissions));
}

void ConfinedFileSystem::SyncFolder(const std::string& folder) {
  FileSystemWrapper::SyncFolder(Checked(folder, op::kFlushFolder));
}

void ConfinedFileSystem::SyncAll(const std::string& folder) {
  FileSystemWrapper::SyncAll(Checked(folder, op::kFlushFileSystem));
}

std::vector<std::string> ConfinedFileSystem::ListFolder(const std::string& folder) {
  return FileSystemWrapper::ListFolder(Checked(folder, op::kListFolder));
}

std::unique_ptr<FileSystem> ConfinedFileSystem::OpenFolder(const std::string& folder) {
  if (EntryOf(folder_, folder, op::kOpenFolder).empty()) return std::make_unique<ConfinedFileSystem>(Target(), folder_);
  // A folder of this one, never through a link.
  const std::optional<FileStatus> status = FileSystemWrapper::Status(folder);
  if (!status) throw FileError(op::kOpenFolder, folder, SystemReason(ENOENT));
  if (status->kind == FileStatus::Kind::kSymbolicLink) {
    throw FileError(op::kOpenFolder, folder, Tr("it is a symbolic link, which the update never follows"));
  }
  if (status->kind != FileStatus::Kind::kFolder) throw FileError(op::kOpenFolder, folder, Tr("it is not a folder"));
  // Built on Target() rather than on this view, which would refuse the subfolder's entries because
  // they are not directly in folder_.
  return std::make_unique<ConfinedFileSystem>(Target(), folder);
}

FolderAccess FileSystem::AccessToNames(const std::string&) { return {}; }

std::optional<WriteSpeed> FileSystem::MeasureWriting(const std::string&) { return std::nullopt; }

std::optional<WriteSpeed> ConfinedFileSystem::MeasureWriting(const std::string& folder) {
  return FileSystemWrapper::MeasureWriting(Checked(folder, op::kWrite));
}

FolderAccess ConfinedFileSystem::AccessToNames(const std::string& folder) {
  return FileSystemWrapper::AccessToNames(Checked(folder, op::kReadPermissions));
}

std::unique_ptr<FileSystem> FileSystem::OpenFolder(const std::string& folder) {
  return std::make_unique<ConfinedFileSystem>(*this, folder);
}

ConfinedFolderView::ConfinedFolderView(FileSystem& files, FolderCopying& copying, std::string folder)
    : files_(files, std::move(folder)), copying_(copying) {}

std::unique_ptr<FolderView> ConfinedFolderView::OpenCopyingFolder(const std::string& folder) {
  // Checked here under kOpenFolder so that a refusal is reported as a failed opening; Status alone
  // would report it under kLookFor.
  const std::optional<FileStatus> status = files_.Status(files_.Checked(folder, op::kOpenFolder));
  if (!status) throw FileError(op::kOpenFolder, folder, SystemReason(ENOENT));
  // A symbolic link has a kind of its own, so it is turned away here as well.
  if (status->kind != FileStatus::Kind::kFolder) throw FileError(op::kOpenFolder, folder, Tr("it is not a folder"));
  return std::make_unique<ConfinedFolderView>(files_.Target(), copying_, folder);
}

void ConfinedFolderView::MakeFolder(const std::string& path) { copying_.MakeFolder(files_.Checked(path, op::kCreateFolder)); }

void ConfinedFolderView::RemoveFolder(const std::string& path) {
  copying_.RemoveFolder(files_.Checked(path, op::kRemoveFolder));
}

std::uint64_t ConfinedFolderView::FreeSpace(const std::string& folder) {
  return copying_.FreeSpace(files_.Checked(folder, op::kReadFreeSpace));
}

void ConfinedFolderView::ReflinkOrCopy(File& from, const std::string& to) {
  // `from` is already open and goes unchecked, so it may lie outside the folder; its path only
  // names the operation when `to` is refused.
  copying_.ReflinkOrCopy(from, files_.Checked(to, op::kCopyTo.On(from.Path())));
}

CopyMade ConfinedFolderView::ReflinkOrCopyReading(File& from, const std::string& to, const CopiedBytes& reader) {
  // Must be forwarded: the inherited default would call ReflinkOrCopy and report kWholeUnseen, and
  // `reader` would never receive a block.
  return copying_.ReflinkOrCopyReading(from, files_.Checked(to, op::kCopyTo.On(from.Path())), reader);
}

bool ConfinedFolderView::ExchangeNames(const std::string& a, const std::string& b) {
  // The inherited default would return false without trying, sending the caller to two renames
  // even where copying_ can swap.
  return copying_.ExchangeNames(files_.Checked(a, op::kSwapNames), files_.Checked(b, op::kSwapNames));
}

bool ConfinedFolderView::HardLink(File& from, const std::string& to) {
  return copying_.HardLink(from, files_.Checked(to, op::kLinkAs.On(from.Path())));
}

void ConfinedFolderView::SetOwnership(const std::string& path, const Ownership& ownership) {
  copying_.SetOwnership(files_.Checked(path, op::kSetPermissions), ownership);
}

bool ConfinedFolderView::Within(const std::string& folder, const FileStatus& other) {
  // Only `folder` is a path to check; `other` is an identity and may be that of a folder outside
  // the view.
  return copying_.Within(files_.Checked(folder, op::kOpenFolder), other);
}

}  // namespace du
