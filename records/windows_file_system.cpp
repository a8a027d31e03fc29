// Windows implementation of the file-system seam.
//
// Names are UTF-8 inside the utility and go to the system's wide-character functions as
// UTF-16. Data files are opened without following reparse points (links, junctions): one
// that is found is refused, like a folder or a device. While the run holds a file, other
// programs may read it but neither write it nor open it for writing. Publishing renames
// with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. Windows cannot flush a folder: its
// entries are kept by the file system's own journal, and the flush of everything that the
// commit asks for flushes, one by one, the data of every file the run wrote. New files
// take the permissions the dossier folder passes on to them; no access list is copied.
//
// This is the whole system's names, reached by their paths. A folder that a run or a backup
// works in is opened once as a handle (records/windows_folder_view.h), and everything in it
// is reached relative to that handle.
#include <windows.h>

#include "base/errors.h"
#include "base/messages.h"
#include "records/file_system.h"
#include "records/folder_copying.h"
#include "records/file_kind_text.h"
#include "records/folder_view.h"
#include "records/unflushed_files.h"
#include "base/path_syntax.h"
#include "base/windows_text.h"
#include "records/windows_file.h"
#include "records/windows_folder_view.h"

namespace du {
namespace {

[[noreturn]] void Fail(const FileOperation& operation, const std::string& path, DWORD error) {
  FailWith(operation, path, error);
}

[[noreturn]] void Fail(const FileOperation& operation, const std::string& path) { Fail(operation, path, ::GetLastError()); }

std::wstring WidePath(const std::string& path, const FileOperation& operation) {
  return WideText(path.empty() ? std::string(".") : path, operation, path);
}

std::string WithoutFinalSeparator(std::string path) {
  while (path.size() > 1 && kFolderSeparators.find(path.back()) != std::string_view::npos) path.pop_back();
  return path;
}

// Whether the error of a failed look-up means that nothing of that name is there.
bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Flushes a file that the run wrote and closed, through a handle opened for the purpose.
void FlushClosedFile(const std::string& path) {
  const std::wstring wide = WidePath(path, op::kFlush);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (IsMissing(error)) return;  // removed by another name: nothing left to flush
    Fail(op::kOpenForFlushing, path, error);
  }
  const BOOL flushed = ::FlushFileBuffers(handle);
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (!flushed) Fail(op::kFlush, path, error);
}

class Windows final : public FolderView {
 public:
  // Safe for threads: SyncAll flushes, one by one, the files written through this file system
  // since its last flush (UnflushedFiles), and each run works through a view of its dossier
  // folder that keeps its own list (OpenFolder), so that the runs of a batch each flush
  // exactly what they wrote. Windows refuses to rename over an open file
  // ("access denied"), even when its handle allows it to be deleted. It cannot flush a folder:
  // the entries are kept by the file system's own journal, and Rename writes itself through.
  // The system's copy shares blocks where the volume can (block cloning on ReFS).
  FileSystemCapabilities Capabilities() const override {
    return {.threadSafe = true, .renameReplacesOpenFiles = false, .flushesFolders = false, .sharesBlocks = true};
  }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    const std::wstring wide = WidePath(path, op::kOpen);
    const bool forWriting = mode != OpenMode::kRead;
    const DWORD access = forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    // An existing file is never emptied before it is known to be a plain file.
    const DWORD disposition = mode == OpenMode::kCreateNew ? CREATE_NEW : forWriting ? OPEN_ALWAYS : OPEN_EXISTING;
    const HANDLE handle = ::CreateFileW(wide.c_str(), access, SharingFor(mode, written_, path), nullptr, disposition,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_SHARING_VIOLATION) throw FileError(op::kOpen, path, HeldElsewhere(path));
      // A folder cannot be opened as a file: say so rather than "access denied".
      const DWORD attributes = ::GetFileAttributesW(wide.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw FileError(op::kOpen, path, WhatItIs(FileStatus::Kind::kFolder));
      }
      Fail(op::kOpen, path, error);
    }
    return OpenedFile(handle, path, mode, written_);
  }

  std::optional<FileStatus> Status(const std::string& path) override {
    const std::wstring wide = WidePath(path, op::kLookAt);
    // No access to the data: only what the name holds, the name itself when it is a link.
    const HANDLE handle = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (IsMissing(error)) return std::nullopt;
      Fail(op::kLookAt, path, error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL read = ::GetFileInformationByHandle(handle, &info);
    const DWORD error = ::GetLastError();
    const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
    ::CloseHandle(handle);
    if (!read) Fail(op::kLookAt, path, error);
    FileStatus status = StatusOf(info);
    if (!disk) status.kind = FileStatus::Kind::kOther;
    return status;
  }

  void Remove(const std::string& path) override {
    const std::wstring wide = WidePath(path, op::kDelete);
    if (!::DeleteFileW(wide.c_str())) {
      const DWORD error = ::GetLastError();
      const DWORD attributes = ::GetFileAttributesW(wide.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && KindOf(attributes) == FileStatus::Kind::kFolder) {
        throw FileError(op::kDelete, path, WhatItIs(FileStatus::Kind::kFolder));
      }
      Fail(op::kDelete, path, error);
    }
    written_.Removed(path);
  }

  void Rename(const std::string& from, const std::string& to) override {
    const FileOperation operation = op::kRenameTo.On(from);
    // A folder may be named with its final separator, which the system does not take here.
    const std::wstring wideFrom = WidePath(WithoutFinalSeparator(from), op::kRename);
    const std::wstring wideTo = WidePath(WithoutFinalSeparator(to), op::kRename);
    if (!::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      Fail(operation, to);
    }
    written_.Renamed(from, to);
  }

  // The replacement keeps the permissions it inherited from the dossier folder when it was
  // created there; access lists are left as the folder gives them.
  void CopyPermissions(const std::string& /*from*/, const std::string& /*to*/) override {}
  void SetOwnership(const std::string& /*path*/, const Ownership& /*ownership*/) override {}

  // The file system keeps its folder entries in its own journal; renames are written through
  // (see Capabilities).
  void SyncFolder(const std::string& /*folder*/) override {}

  void SyncAll(const std::string& /*folder*/) override { written_.FlushAll(FlushClosedFile); }

  // A view of the folder through a handle opened now, with a list of written files of its own
  // (see Capabilities). A link named here is followed, once.
  std::unique_ptr<FileSystem> OpenFolder(const std::string& folder) override { return OpenWindowsFolder(folder); }
  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override { return OpenWindowsFolder(folder); }

  // The folder takes the access list its parent passes on: Windows has no mode bits.
  void MakeFolder(const std::string& path) override {
    if (!::CreateDirectoryW(WidePath(path, op::kCreateFolder).c_str(), nullptr)) Fail(op::kCreateFolder, path);
  }

  void RemoveFolder(const std::string& path) override {
    if (!::RemoveDirectoryW(WidePath(path, op::kRemoveFolder).c_str())) Fail(op::kRemoveFolder, path);
  }

  // What this user may still write there, within any quota.
  std::uint64_t FreeSpace(const std::string& folder) override {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(WidePath(folder, op::kReadFreeSpace).c_str(), &available, nullptr, nullptr)) {
      Fail(op::kReadFreeSpace, folder);
    }
    return available.QuadPart;
  }

  // The system copies the whole file itself: on a share the server copies it without the
  // bytes crossing the network, and where the volume can, it shares the blocks. A source
  // that is a link is copied as the link, never followed, which a read of the copy then
  // refuses. The copy is flushed before it counts.
  void ReflinkOrCopy(File& source, const std::string& to) override {
    const std::string& from = source.Path();
    const FileOperation operation = op::kCopyTo.On(from);
    const std::wstring wideFrom = WidePath(from, op::kCopy);
    const std::wstring wideTo = WidePath(to, op::kCopy);
    if (!::CopyFileExW(wideFrom.c_str(), wideTo.c_str(), nullptr, nullptr, nullptr,
                       COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK)) {
      Fail(operation, to);
    }
    const HANDLE handle = ::CreateFileW(wideTo.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Fail(op::kOpenForFlushing, to);
    const BOOL flushed = ::FlushFileBuffers(handle);
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    if (!flushed) Fail(op::kFlush, to, error);
  }

  // Windows links by name only: the new name is then checked to hold the very file `from` is
  // open on (its volume's serial number and its file index), and removed again when it holds
  // another. Another volume, a file system without links (FAT), a file at its count of links
  // or one that cannot be shared: no link, and the caller copies instead. The file's bytes
  // are not flushed here: a handle opened for reading cannot flush them.
  bool HardLink(File& from, const std::string& to) override {
    const FileOperation operation = op::kLinkAs.On(from.Path());
    const std::wstring wideFrom = WidePath(from.Path(), op::kLink);
    const std::wstring wideTo = WidePath(to, op::kLink);
    if (!::CreateHardLinkW(wideTo.c_str(), wideFrom.c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NOT_SAME_DEVICE || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
          error == ERROR_TOO_MANY_LINKS || error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
        return false;
      }
      Fail(operation, to, error);
    }
    const FileStatus opened = from.Status();
    const std::optional<FileStatus> linked = Status(to);
    if (!linked || linked->kind != FileStatus::Kind::kRegular || linked->device != opened.device ||
        linked->fileNumber != opened.fileNumber) {
      ::DeleteFileW(wideTo.c_str());
      throw FileError(operation, to, Tr("the name no longer held the file that was opened"));
    }
    return true;
  }

  std::vector<std::string> ListFolder(const std::string& folder) override {
    std::string pattern = folder.empty() ? std::string(".") : folder;
    if (kFolderSeparators.find(pattern.back()) == std::string_view::npos) pattern += kFolderSeparator;
    pattern += '*';
    const std::wstring wide = WidePath(pattern, op::kListFolder);
    WIN32_FIND_DATAW entry{};
    const HANDLE find = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) Fail(op::kListFolder, folder);
    std::vector<std::string> names;
    do {
      const std::wstring_view name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Utf8Text(name));
    } while (::FindNextFileW(find, &entry));
    const DWORD error = ::GetLastError();
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) Fail(op::kListFolder, folder, error);
    return names;
  }

 private:
  UnflushedFiles written_;
};

Windows& TheWindowsFileSystem() {
  static Windows instance;
  return instance;
}

}  // namespace

FileSystem& WindowsFileSystem() { return TheWindowsFileSystem(); }

FileSystem& SystemFileSystem() { return TheWindowsFileSystem(); }

FolderCopying& SystemFolderCopying() { return TheWindowsFileSystem(); }

}  // namespace du
