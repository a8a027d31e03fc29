// Handles of the Windows system and what is done through them: files and folders opened by a
// name relative to an open folder (the system's native call, which takes the folder's handle
// as the root of the name), renamed, linked and marked for deletion through a handle of
// their own. Every name here is one entry of the folder: no separator, never a path.
//
// Each call returns the system's status (0 on success); the callers turn a failure into a
// FileError with ReasonOf, in the system's words.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace du {

// The system's status of a native call: 0 is success.
using SystemStatus = long;

// Statuses the callers tell apart.
inline constexpr SystemStatus kNameNotFound = static_cast<SystemStatus>(0xC0000034);     // no such name
inline constexpr SystemStatus kPathNotFound = static_cast<SystemStatus>(0xC000003A);     // no such folder
inline constexpr SystemStatus kNameCollision = static_cast<SystemStatus>(0xC0000035);    // the name exists
inline constexpr SystemStatus kIsAFolder = static_cast<SystemStatus>(0xC00000BA);        // a folder, asked a file
inline constexpr SystemStatus kNotAFolder = static_cast<SystemStatus>(0xC0000103);       // a file, asked a folder
inline constexpr SystemStatus kSharingViolation = static_cast<SystemStatus>(0xC0000043);
inline constexpr SystemStatus kNameInvalid = static_cast<SystemStatus>(0xC0000033);       // no name the system takes

// The error code (as GetLastError gives) of a status, and the system's words for it.
unsigned long ErrorCodeOf(SystemStatus status);
std::string ReasonOf(SystemStatus status);

// Whether a status says that nothing of the name is there.
inline bool IsMissingName(SystemStatus status) { return status == kNameNotFound || status == kPathNotFound; }

// One handle, closed when it goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  void Close() {
    if (IsOpen()) ::CloseHandle(handle_);
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// What to open relative to a folder, in the terms of the native call.
struct RelativeOpen {
  ACCESS_MASK access = 0;  // SYNCHRONIZE is always added: every handle here is synchronous
  ULONG sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ULONG disposition = FILE_OPEN;  // FILE_OPEN: an existing name only; FILE_CREATE, FILE_OPEN_IF
  ULONG options = 0;  // FILE_OPEN_REPARSE_POINT, FILE_DIRECTORY_FILE, ...; synchronous always
};

// Opens `name` in the folder of `folder` (an empty name: the folder itself, again, through a
// handle of its own). Letter case is ignored, as everywhere on Windows.
SystemStatus OpenRelative(HANDLE folder, std::wstring_view name, const RelativeOpen& how, OwnedHandle& opened);

// Gives the file or folder open as `handle` (opened with DELETE access) the name `name` in
// the folder of `folder`, replacing a file of that name when `replace` holds.
SystemStatus RenameInto(HANDLE handle, HANDLE folder, std::wstring_view name, bool replace);

// Gives the file open as `handle` the further name `name` in the folder of `folder`; an
// existing name is never replaced.
SystemStatus LinkInto(HANDLE handle, HANDLE folder, std::wstring_view name);

// Marks the file or folder open as `handle` (opened with DELETE access) for deletion: its
// name goes once every handle to it is closed. A folder that holds anything is refused.
SystemStatus MarkForDeletion(HANDLE handle);

// The names of the entries of the folder open as `folder`, without "." and "..", each with
// its attributes as the folder lists them (FILE_ATTRIBUTE_*).
struct ListedEntry {
  std::wstring name;
  DWORD attributes = 0;
};
SystemStatus ListEntries(HANDLE folder, std::vector<ListedEntry>& entries);

// The attributes of the entry `name` as the folder of `folder` lists it, without opening the
// entry: nothing when it lists no such name.
SystemStatus ListedAttributes(HANDLE folder, std::wstring_view name, std::optional<DWORD>& attributes);

// The bytes this user may still write on the volume of the open `handle`, within any quota.
SystemStatus FreeBytesOf(HANDLE handle, std::uint64_t& free);

// Reads into `dst` from `offset` through an open file's handle, in pieces the system's 32-bit
// lengths carry, until `dst` is full or the file ends; returns the bytes read. A failed read
// leaves its error code (as GetLastError gives) in `error`, else 0.
std::size_t ReadThroughHandle(HANDLE handle, std::uint64_t offset, std::span<std::uint8_t> dst, unsigned long& error);
// Writes all of `src` at `offset` (at the file's end, as it is then, when `atEnd`); returns 0,
// or the error code of the write that failed.
unsigned long WriteThroughHandle(HANDLE handle, std::uint64_t offset, std::span<const std::uint8_t> src, bool atEnd = false);

}  // namespace du

#endif
