/*
 * Puts an open Windows handle behind the File interface and ties it to the run's list of unflushed
 * files. OpenedFile wraps a fresh handle, refuses what is not a plain file and only then empties
 * it if asked. From there a writable file registers itself, lists its path after each write and
 * leaves the table before its handle closes, so the list can flush it through that handle. The
 * other functions choose the sharing mode and word the errors, down to which programs hold a file.
 */
#include "records/windows_file.h"

#include <algorithm>
#include <vector>

#include <restartmanager.h>

#include "base/errors.h"
#include "base/messages.h"
#include "base/windows_text.h"
#include "records/file_kind_text.h"
#include "records/windows_handles.h"

namespace du {
namespace {

// A lock far beyond the end of any dossier file: it keeps a second run out without keeping
// anyone from reading or writing the file's bytes, as an advisory lock does elsewhere.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFF0;

}  // namespace

void FailWith(const FileOperation& operation, const std::string& path, unsigned long error) {
  throw FileError(operation, path, SystemErrorText(error));
}

// Must come directly after the failing call, since another system call may overwrite the last
// error.
void FailWithLastError(const FileOperation& operation, const std::string& path) { FailWith(operation, path, ::GetLastError()); }

// The link test comes first because a link to a folder carries both attributes and would otherwise
// pass for a folder.
FileStatus::Kind KindOf(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileStatus::Kind::kSymbolicLink
         : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? FileStatus::Kind::kFolder
                                                          : FileStatus::Kind::kRegular;
}

// Windows counts time in 100 nanoseconds since 1601.
FileStatus StatusOf(const BY_HANDLE_FILE_INFORMATION& info) {
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
  FileStatus status;
  status.kind = KindOf(info.dwFileAttributes);
  status.length = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // The two halves are joined as unsigned before the cast. A tick is 100 nanoseconds, so 10000000
  // ticks past the 1970 mark become 1000000000, one second; earlier times come out negative.
  const auto ticks = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                               info.ftLastWriteTime.dwLowDateTime);
  status.modified = (ticks - kTicksFrom1601To1970) * 100;
  status.device = info.dwVolumeSerialNumber;
  status.fileNumber = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  status.links = info.nNumberOfLinks;
  return status;
}

const char* HeldElsewhere() {
  return Tr("it is open in another program, or the dossier is being updated by another run; close that program or wait "
            "for the run to end, then try again");
}

// Gives the reason with the holders' names where they can be found. Any step that fails falls back
// to the general text, so a failed lookup never replaces the error being reported.
std::string HeldElsewhere(const std::string& path) {
  // A session of the Restart Manager, asked which processes hold the file.
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS) return HeldElsewhere();
  std::string holders;
  std::wstring wide;
  try {
    // The conversion may throw, and the session has to be ended on that way out too.
    wide = WideText(path, op::kOpen, path);
  } catch (const std::exception&) {
    ::RmEndSession(session);
    return HeldElsewhere();
  }
  LPCWSTR files[] = {wide.c_str()};
  UINT needed = 0;
  UINT count = 0;
  DWORD reasons = 0;
  // The first RmGetList offers no room and only learns the number: ERROR_MORE_DATA is the answer
  // hoped for, while plain success means that nobody holds the file.
  if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS &&
      ::RmGetList(session, &needed, &count, nullptr, &reasons) == ERROR_MORE_DATA && needed > 0) {
    std::vector<RM_PROCESS_INFO> processes(needed);
    // Room offered going in, entries filled coming out. If more holders turn up between the two
    // calls, the second fails and the general text is used.
    count = needed;
    if (::RmGetList(session, &needed, &count, processes.data(), &reasons) == ERROR_SUCCESS) {
      for (UINT i = 0; i < count; ++i) {
        const std::string name = Utf8Text(processes[i].strAppName);
        const std::string id = std::to_string(processes[i].Process.dwProcessId);
        if (!holders.empty()) holders += ", ";
        // Two holders, the second without a name, read "Editor (process 42), process 77".
        holders += name.empty() ? Substitute(Tr("process {1}"), {id}) : Substitute(Tr("{1} (process {2})"), {name, id});
      }
    }
  }
  ::RmEndSession(session);
  if (holders.empty()) return HeldElsewhere();
  return Substitute(Tr("it is open in another program, {1}: close that program, then try again"), {holders});
}

// Windows refuses an open whose sharing does not allow the access that existing handles already
// have. A reader therefore shares writing when this run itself has the file open for writing;
// otherwise a writer elsewhere makes the open fail. Sharing deletion lets the file be renamed or
// removed while open.
DWORD SharingFor(OpenMode mode, UnflushedFiles& written, const std::string& path) {
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
  if (mode == OpenMode::kRead && written.IsOpen(path)) sharing |= FILE_SHARE_WRITE;
  return sharing;
}

// A null `written` marks a file opened for reading only: it joins no table and WriteAt refuses it.
// The list is kept as a plain pointer and must outlive the file.
WindowsFile::WindowsFile(HANDLE handle, std::string path, UnflushedFiles* written, bool append)
    : handle_(handle), path_(std::move(path)), written_(written), append_(append) {
  if (written_ != nullptr) written_->Opened(path_, this);
}

WindowsFile::~WindowsFile() {
  // Before CloseHandle: Closed() waits for a running FlushAll to finish, so the list never flushes
  // through a closed handle.
  if (written_ != nullptr) written_->Closed(path_, this);
  ::CloseHandle(handle_);
}

std::size_t WindowsFile::ReadAt(std::uint64_t offset, ByteSpan dst) {
  unsigned long error = 0;
  const std::size_t done = ReadThroughHandle(handle_, offset, dst, error);
  if (error != 0) FailWith(op::kRead, path_, error);
  return done;
}

void WindowsFile::WriteAt(std::uint64_t offset, ConstByteSpan src) {
  if (written_ == nullptr) FailWith(op::kWrite, path_, ERROR_ACCESS_DENIED);  // opened for reading only
  if (const unsigned long error = WriteThroughHandle(handle_, offset, src, append_)) FailWith(op::kWrite, path_, error);
  // Listed once the bytes are written, so that the run's next flush takes them.
  if (!src.empty()) written_->Wrote(path_);
}

std::uint64_t WindowsFile::Length() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_, &size)) FailWithLastError(op::kReadLength, path_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Asks for one byte and does not wait: false means another handle has it, and any other failure
// throws. Closing the handle gives the lock up.
bool WindowsFile::TryLockExclusive() {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
  FailWith(op::kLock, path_, error);
}

FileStatus WindowsFile::Status() {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle_, &info)) FailWithLastError(op::kReadStatus, path_);
  return StatusOf(info);
}

void WindowsFile::Flush() {
  if (!::FlushFileBuffers(handle_)) FailWithLastError(op::kFlush, path_);
}

std::unique_ptr<File> OpenedFile(HANDLE handle, const std::string& path, OpenMode mode, UnflushedFiles& written) {
  const bool forWriting = mode != OpenMode::kRead;
  // Wrapped before the checks, so that each throw below closes the handle and takes the file off
  // the table.
  auto file = std::make_unique<WindowsFile>(handle, path, forWriting ? &written : nullptr, mode == OpenMode::kAppend);
  // Pipes and devices are turned away here, before their attributes are asked for.
  if (::GetFileType(handle) != FILE_TYPE_DISK) throw FileError(op::kOpen, path, WhatItIs(FileStatus::Kind::kOther));
  // Its attributes only: what the file is, asked of the file itself.
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) FailWithLastError(op::kReadKind, path);
  const FileStatus::Kind kind = KindOf(basic.FileAttributes);
  if (kind != FileStatus::Kind::kRegular) throw FileError(op::kOpen, path, WhatItIs(kind));
  // Emptied only now that it is known to be a plain file.
  if (mode == OpenMode::kReplace) {
    // Zeroed, it sets the end of the file to offset 0, which drops the old content but keeps the
    // file itself.
    FILE_END_OF_FILE_INFO end{};
    if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) FailWithLastError(op::kEmpty, path);
  }
  return file;
}

}  // namespace du
