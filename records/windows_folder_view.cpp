#include "records/windows_folder_view.h"

#include <optional>
#include <utility>

#include "base/errors.h"
#include "base/messages.h"
#include "base/windows_text.h"
#include "records/file_kind_text.h"
#include "records/folder_view.h"
#include "records/unflushed_files.h"
#include "records/windows_file.h"

namespace du {
namespace {

// What a view asks of the handle of its folder: to list it, reach the names in it, and tell
// what it is. Others may do anything meanwhile, the folder's rename included: the view holds
// on to the folder, not to its name.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kEveryoneShares = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

BY_HANDLE_FILE_INFORMATION InformationOf(HANDLE handle, const FileOperation& operation, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) FailWithLastError(operation, path);
  return info;
}

// Whether two handles are of one file: the same volume and file index. A handle the system
// cannot tell of is of no known file.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

class WindowsFolderView final : public FolderView {
 public:
  // Takes `folder`, a handle of the folder `path` (which ends with a separator); the files
  // written through the view join `written`, which views of the same folder share.
  WindowsFolderView(OwnedHandle folder, std::string path, std::shared_ptr<UnflushedFiles> written)
      : folder_(std::move(folder)), path_(std::move(path)), written_(std::move(written)) {}

  // As the system's own (records/windows_file_system.cpp), but for the copies of a backup:
  // they are written by this process, byte after byte, in the folder's handle, never by the
  // system's copy of one path to another, so no block is shared.
  FileSystemCapabilities Capabilities() const override {
    return {.threadSafe = true, .renameReplacesOpenFiles = false, .flushesFolders = false, .sharesBlocks = false};
  }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    return OpenEntry(path, Entry(path, op::kOpen), mode, op::kOpen);
  }

  std::optional<FileStatus> Status(const std::string& path) override {
    const std::wstring name = Entry(path, op::kLookFor);
    if (name.empty()) return StatusOf(InformationOf(folder_.Get(), op::kLookFor, path));
    // No access to the data: only what the name holds, the link itself when it is one.
    OwnedHandle entry;
    const SystemStatus status =
        OpenRelative(folder_.Get(), name, {.access = FILE_READ_ATTRIBUTES, .options = FILE_OPEN_REPARSE_POINT}, entry);
    if (IsMissingName(status)) return std::nullopt;
    if (status != 0) throw FileError(op::kLookFor, path, ReasonOf(status));
    FileStatus found = StatusOf(InformationOf(entry.Get(), op::kLookFor, path));
    if (::GetFileType(entry.Get()) != FILE_TYPE_DISK) found.kind = FileStatus::Kind::kOther;
    if (found.kind == FileStatus::Kind::kFolder && ListsALink(name, path, op::kLookFor)) {
      found.kind = FileStatus::Kind::kSymbolicLink;
    }
    return found;
  }

  void Remove(const std::string& path) override {
    const std::wstring name = Entry(path, op::kDelete);
    OwnedHandle entry;
    SystemStatus status = name.empty() ? kIsAFolder
                                       : OpenRelative(folder_.Get(), name,
                                                      {.access = DELETE, .options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT},
                                                      entry);
    if (status == kIsAFolder) throw FileError(op::kDelete, path, WhatItIs(FileStatus::Kind::kFolder));
    if (status == 0) status = MarkForDeletion(entry.Get());
    if (status != 0) throw FileError(op::kDelete, path, ReasonOf(status));
    written_->Removed(path);
  }

  // The rename is written through to the disk before it returns, as the system's own move
  // with MOVEFILE_WRITE_THROUGH does.
  void Rename(const std::string& from, const std::string& to) override {
    const FileOperation operation = op::kRenameTo.On(from);
    const std::wstring fromName = Entry(from, op::kRename);
    const std::wstring toName = Entry(to, operation);
    OwnedHandle entry;
    SystemStatus status = OpenRelative(
        folder_.Get(), fromName, {.access = DELETE, .options = FILE_OPEN_REPARSE_POINT | FILE_WRITE_THROUGH}, entry);
    if (status == 0) status = RenameInto(entry.Get(), folder_.Get(), toName, true);
    if (status != 0) throw FileError(operation, to, ReasonOf(status));
    written_->Renamed(from, to);
  }

  // Files keep the access lists the folder gave them (see the system's own).
  void CopyPermissions(const std::string& /*from*/, const std::string& to) override { Entry(to, op::kSetPermissions); }
  void SetOwnership(const std::string& path, const Ownership& /*ownership*/) override { Entry(path, op::kSetPermissions); }

  void SyncFolder(const std::string& folder) override { Entry(folder, op::kFlushFolder); }

  void SyncAll(const std::string& folder) override {
    Entry(folder, op::kFlushFileSystem);
    written_->FlushAll([this](const std::string& path) { FlushClosedFile(path); });
  }

  std::vector<std::string> ListFolder(const std::string& folder) override {
    TheFolderItself(folder, op::kListFolder);
    std::vector<ListedEntry> entries;
    if (const SystemStatus status = ListEntries(folder_.Get(), entries); status != 0) {
      throw FileError(op::kListFolder, folder, ReasonOf(status));
    }
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const ListedEntry& entry : entries) names.push_back(Utf8Text(entry.name));
    return names;
  }

  std::unique_ptr<FileSystem> OpenFolder(const std::string& folder) override { return OpenView(folder, op::kOpenFolder); }

  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
    return OpenView(folder, op::kOpenFolder);
  }

  // The folder takes the access list its parent passes on: Windows has no mode bits.
  void MakeFolder(const std::string& path) override {
    OwnedHandle made;
    const SystemStatus status =
        OpenRelative(folder_.Get(), Entry(path, op::kCreateFolder),
                     {.access = FILE_LIST_DIRECTORY, .disposition = FILE_CREATE, .options = FILE_DIRECTORY_FILE}, made);
    if (status != 0) throw FileError(op::kCreateFolder, path, ReasonOf(status));
  }

  void RemoveFolder(const std::string& path) override {
    const std::wstring name = Entry(path, op::kRemoveFolder);
    if (name.empty()) FailWith(op::kRemoveFolder, path, ERROR_INVALID_PARAMETER);  // the view's own folder
    OwnedHandle folder = OpenSubfolder(name, path, op::kRemoveFolder, DELETE);
    if (const SystemStatus status = MarkForDeletion(folder.Get()); status != 0) {
      throw FileError(op::kRemoveFolder, path, ReasonOf(status));
    }
  }

  std::uint64_t FreeSpace(const std::string& folder) override {
    TheFolderItself(folder, op::kReadFreeSpace);
    std::uint64_t free = 0;
    if (const SystemStatus status = FreeBytesOf(folder_.Get(), free); status != 0) {
      throw FileError(op::kReadFreeSpace, folder, ReasonOf(status));
    }
    return free;
  }

  void ReflinkOrCopy(File& from, const std::string& to) override { ReflinkOrCopyReading(from, to, {}); }

  // A whole copy, its bytes read once and handed to `reader` as they are written, into a
  // file created here that no one else had.
  CopyMade ReflinkOrCopyReading(File& from, const std::string& to, const CopiedBytes& reader) override {
    const std::unique_ptr<File> copy = OpenEntry(to, Entry(to, op::kCreate), OpenMode::kCreateNew, op::kCreate);
    CopyWholeFile(from, *copy, reader);
    return CopyMade::kWholeSeen;
  }

  // The very file `from` is open on takes the new name in this folder: the link is made from
  // its handle, never from a name. Where a system links what the handle's name holds by now
  // instead (Wine does), the new name is then checked to hold the opened file, and removed
  // again, with a FileError, when it holds another. Another volume, a file system without
  // links (FAT), a file at its count of links, one opened elsewhere than on this system, or
  // one the system will not link through the handle given: no link, and the caller copies
  // instead. The file's bytes are not flushed here: a handle opened for reading cannot flush
  // them.
  bool HardLink(File& from, const std::string& to) override {
    const FileOperation operation = op::kLinkAs.On(from.Path());
    const std::wstring name = Entry(to, operation);
    auto* source = dynamic_cast<WindowsFile*>(&from);
    if (source == nullptr) return false;
    const SystemStatus status = LinkInto(source->Handle(), folder_.Get(), name);
    if (status == 0) {
      OwnedHandle linked;
      const SystemStatus opened = OpenRelative(
          folder_.Get(), name,
          {.access = DELETE | FILE_READ_ATTRIBUTES, .options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT}, linked);
      if (opened != 0) throw FileError(operation, to, ReasonOf(opened));
      if (!SameFile(linked.Get(), source->Handle())) {
        MarkForDeletion(linked.Get());
        throw FileError(operation, to, Tr("the name no longer held the file that was opened"));
      }
      return true;
    }
    const unsigned long error = ErrorCodeOf(status);
    if (error == ERROR_NOT_SAME_DEVICE || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
        error == ERROR_TOO_MANY_LINKS || error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      return false;
    }
    FailWith(operation, to, error);
  }

 private:
  // The name of `path` in the folder, as the system takes it: empty for the folder itself. A
  // path outside the folder is refused. The spaces and dots that end a name are dropped, as
  // every program that names the file by its path sees it ("ACOMP_17." is "ACOMP_17"); a
  // name of nothing else would be the folder itself, and is refused.
  std::wstring Entry(const std::string& path, const FileOperation& operation) const {
    std::wstring name = WideText(EntryOf(path_, path, operation), operation, path);
    if (name.empty()) return name;
    name.erase(name.find_last_not_of(L". ") + 1);
    if (name.empty()) throw FileError(operation, path, ReasonOf(kNameInvalid));
    return name;
  }

  void TheFolderItself(const std::string& folder, const FileOperation& operation) const {
    if (!Entry(folder, operation).empty()) throw FileError(operation, folder, NotTheFolder(path_));
  }

  // Whether the folder lists `name` as a link, although it opens as a folder.
  bool ListsALink(const std::wstring& name, const std::string& path, const FileOperation& operation) const {
    std::optional<DWORD> listed;
    if (const SystemStatus status = ListedAttributes(folder_.Get(), name, listed); status != 0) {
      throw FileError(operation, path, ReasonOf(status));
    }
    return listed && KindOf(*listed) == FileStatus::Kind::kSymbolicLink;
  }

  std::unique_ptr<File> OpenEntry(const std::string& path, const std::wstring& name, OpenMode mode,
                                  const FileOperation& operation) {
    if (name.empty()) throw FileError(operation, path, WhatItIs(FileStatus::Kind::kFolder));
    const bool forWriting = mode != OpenMode::kRead;
    // An existing file is never emptied before it is known to be a plain file.
    const ULONG disposition = mode == OpenMode::kCreateNew ? FILE_CREATE : forWriting ? FILE_OPEN_IF : FILE_OPEN;
    OwnedHandle file;
    const SystemStatus status = OpenRelative(folder_.Get(), name,
                                             {.access = forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                              .sharing = SharingFor(mode, *written_, path),
                                              .disposition = disposition,
                                              .options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT},
                                             file);
    if (status == kSharingViolation) throw FileError(operation, path, HeldElsewhere(path));
    if (status != 0) {
      // What the name holds, when it is no plain file, says why better than the system's code.
      if (status != kNameCollision) {
        const std::optional<FileStatus> held = LookQuietly(path);
        if (held && held->kind != FileStatus::Kind::kRegular) throw FileError(operation, path, WhatItIs(held->kind));
      }
      throw FileError(operation, path, ReasonOf(status));
    }
    return OpenedFile(file.Release(), path, mode, *written_);
  }

  std::optional<FileStatus> LookQuietly(const std::string& path) {
    try {
      return Status(path);
    } catch (const FileError&) {
      return std::nullopt;
    }
  }

  // A folder directly in this one, never reached through a link: a link there, even one that
  // the file system follows on its own, is refused, naming it.
  OwnedHandle OpenSubfolder(const std::wstring& name, const std::string& path, const FileOperation& operation,
                            ACCESS_MASK access) const {
    OwnedHandle folder;
    const SystemStatus status = OpenRelative(
        folder_.Get(), name, {.access = access, .options = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT}, folder);
    if (status == kNotAFolder) throw FileError(operation, path, Tr("it is not a folder"));
    if (status != 0) throw FileError(operation, path, ReasonOf(status));
    if (KindOf(InformationOf(folder.Get(), operation, path).dwFileAttributes) == FileStatus::Kind::kSymbolicLink ||
        ListsALink(name, path, operation)) {
      throw FileError(operation, path, WhatItIs(FileStatus::Kind::kSymbolicLink));
    }
    return folder;
  }

  // The folder itself, through a handle of its own and with the same list of written files;
  // or a folder directly in it, with a list of its own.
  std::unique_ptr<WindowsFolderView> OpenView(const std::string& folder, const FileOperation& operation) const {
    const std::wstring name = Entry(folder, operation);
    if (name.empty()) {
      OwnedHandle again;
      if (const SystemStatus status =
              OpenRelative(folder_.Get(), L"", {.access = kFolderAccess, .options = FILE_DIRECTORY_FILE}, again);
          status != 0) {
        throw FileError(operation, folder, ReasonOf(status));
      }
      return std::make_unique<WindowsFolderView>(std::move(again), path_, written_);
    }
    return std::make_unique<WindowsFolderView>(OpenSubfolder(name, folder, operation, kFolderAccess),
                                               WithFinalSeparator(folder), std::make_shared<UnflushedFiles>());
  }

  // Flushes a file that the run wrote and closed, through a handle opened for the purpose.
  void FlushClosedFile(const std::string& path) const {
    const std::optional<std::string> name = EntryIn(path_, path);
    if (!name || name->empty()) return;  // listed by another view of this folder's list
    OwnedHandle file;
    const SystemStatus status = OpenRelative(folder_.Get(), WideText(*name, op::kOpenForFlushing, path),
                                             {.access = GENERIC_WRITE,
                                              .sharing = FILE_SHARE_READ | FILE_SHARE_DELETE,
                                              .options = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT},
                                             file);
    if (IsMissingName(status)) return;  // removed by another name: nothing left to flush
    if (status != 0) throw FileError(op::kOpenForFlushing, path, ReasonOf(status));
    if (!::FlushFileBuffers(file.Get())) FailWithLastError(op::kFlush, path);
  }

  OwnedHandle folder_;
  std::string path_;
  std::shared_ptr<UnflushedFiles> written_;
};

}  // namespace

std::unique_ptr<FolderView> OpenWindowsFolder(const std::string& folder) {
  const std::string shown = folder.empty() ? std::string(".") : folder;
  const std::wstring wide = WideText(shown, op::kOpenFolder, folder);
  OwnedHandle handle(::CreateFileW(wide.c_str(), kFolderAccess | SYNCHRONIZE, kEveryoneShares, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.IsOpen()) FailWithLastError(op::kOpenFolder, shown);
  if ((InformationOf(handle.Get(), op::kOpenFolder, shown).dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw FileError(op::kOpenFolder, shown, Tr("it is not a folder"));
  }
  return std::make_unique<WindowsFolderView>(std::move(handle), WithFinalSeparator(folder), std::make_shared<UnflushedFiles>());
}

}  // namespace du
