/*
 * Opens, lists, renames, links and deletes through native calls rooted at a folder's handle, and
 * moves bytes through file handles at explicit offsets. OpenRelative is the one place that makes a
 * handle; the listings go through it to reopen their folder, so that each walks the entries with a
 * place of its own. RenameInto and LinkInto pass the system one buffer layout, built by
 * NameInformation. Native statuses go back to the caller, except that the listings turn an end of
 * entries into success; the read and write loops report GetLastError codes instead.
 */
#include "records/windows_handles.h"

#include <algorithm>
#include <cstring>

#include "base/windows_text.h"

// Exported by the system's native library, and not declared by every set of its headers.
extern "C" {
NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE handle, HANDLE event, PIO_APC_ROUTINE apc, PVOID context,
                                    PIO_STATUS_BLOCK io, PVOID buffer, ULONG length, FILE_INFORMATION_CLASS what,
                                    BOOLEAN singleEntry, PUNICODE_STRING mask, BOOLEAN restart);
}

namespace du {
namespace {

// The name as the native calls take it; a name too long for one is refused as the system
// refuses such a name.
constexpr std::size_t kLongestName = 0x7FFF;
// Both are nonzero, so ReadEntries hands them out like failures; its callers decide when they mean
// an end or an absence.
constexpr SystemStatus kNoMoreFiles = static_cast<SystemStatus>(0x80000006);  // STATUS_NO_MORE_FILES
constexpr SystemStatus kNoSuchFile = static_cast<SystemStatus>(0xC000000F);   // STATUS_NO_SUCH_FILE

// The result points at the caller's characters without copying them, so the view must outlive the
// native call. Lengths are bytes in 16 bits: 0x7FFF characters make 0xFFFE bytes, the most that
// fit, and one character more would wrap to 0.
UNICODE_STRING Counted(std::wstring_view name) {
  UNICODE_STRING text{};
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  return text;
}

// FILE_RENAME_INFORMATION and FILE_LINK_INFORMATION share one layout: the name follows the
// fixed part.
std::vector<std::byte> NameInformation(HANDLE folder, std::wstring_view name, bool replace) {
  // Counted from the offset of the name, not from the structure's size, which includes padding. On
  // 64-bit Windows a name of three characters takes 20 + 6 + 2 = 28 bytes; the last two stay zero,
  // as the vector clears its bytes.
  std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + name.size() * sizeof(wchar_t) + sizeof(wchar_t));
  auto* information = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  information->ReplaceIfExists = replace ? TRUE : FALSE;
  // The system looks the name up in this folder, so the handle must stay open until the call is
  // done.
  information->RootDirectory = folder;
  information->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::memcpy(information->FileName, name.data(), name.size() * sizeof(wchar_t));
  return buffer;
}

constexpr FILE_INFORMATION_CLASS kFullDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(2);
constexpr FILE_INFORMATION_CLASS kLinkInformation = static_cast<FILE_INFORMATION_CLASS>(11);
constexpr FILE_INFORMATION_CLASS kDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);

// One entry of a listing (FILE_FULL_DIR_INFORMATION), the name after its fixed part.
struct FullDirectoryEntry {
  // Bytes from the start of this entry to the start of the next; 0 in the last entry of a buffer.
  ULONG nextEntryOffset;
  ULONG fileIndex;
  LARGE_INTEGER creationTime;
  LARGE_INTEGER lastAccessTime;
  LARGE_INTEGER lastWriteTime;
  LARGE_INTEGER changeTime;
  LARGE_INTEGER endOfFile;
  LARGE_INTEGER allocationSize;
  ULONG fileAttributes;
  // In bytes, not characters; the name has no terminator to rely on.
  ULONG fileNameLength;
  ULONG eaSize;
  WCHAR fileName[1];
};

// Reads one buffer of entries from a handle of a folder of its own (the listing's place
// belongs to the handle), from the start when `restart` holds; calls `each` for every entry.
template <typename Each>
SystemStatus ReadEntries(HANDLE folder, UNICODE_STRING* mask, bool single, bool restart, std::vector<std::byte>& buffer,
                         Each each) {
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = ::NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, buffer.data(),
                                                 static_cast<ULONG>(buffer.size()), kFullDirectoryInformation,
                                                 single ? TRUE : FALSE, mask, restart ? TRUE : FALSE);
  // On a nonzero status the buffer is not looked at and `each` is not called.
  if (status != 0) return status;
  for (std::size_t at = 0;;) {
    const auto* entry = reinterpret_cast<const FullDirectoryEntry*>(buffer.data() + at);
    // The view points into the buffer, which the next read overwrites: `each` must copy a name it
    // keeps. A length of 10 bytes is a name of 5 characters.
    each(std::wstring_view(entry->fileName, entry->fileNameLength / sizeof(wchar_t)), entry->fileAttributes);
    if (entry->nextEntryOffset == 0) return 0;
    at += entry->nextEntryOffset;
  }
}

// A handle of its own to the folder of `folder`, for listing.
SystemStatus ListingHandle(HANDLE folder, OwnedHandle& listing) {
  return OpenRelative(folder, L"", {.access = FILE_LIST_DIRECTORY, .options = FILE_DIRECTORY_FILE}, listing);
}

}  // namespace

unsigned long ErrorCodeOf(SystemStatus status) { return ::RtlNtStatusToDosError(static_cast<NTSTATUS>(status)); }

std::string ReasonOf(SystemStatus status) { return SystemErrorText(ErrorCodeOf(status)); }

// `opened` changes only on success, when a handle it held before is closed; after a failure it
// still holds what it held.
SystemStatus OpenRelative(HANDLE folder, std::wstring_view name, const RelativeOpen& how, OwnedHandle& opened) {
  if (name.size() > kLongestName) return kNameInvalid;
  UNICODE_STRING text = Counted(name);
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = folder;
  attributes.ObjectName = &text;
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK io{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  // The synchronous option needs SYNCHRONIZE access, so the two are added together. Calls through
  // the handle then finish before they return, which is why no function here waits or passes an
  // event.
  const NTSTATUS status = ::NtCreateFile(&handle, how.access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                         how.sharing, how.disposition, how.options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status == 0) opened = OwnedHandle(handle);
  return status;
}

// The file is the one behind `handle`, whatever its name is by now. Without `replace`, a taken
// name comes back as kNameCollision.
SystemStatus RenameInto(HANDLE handle, HANDLE folder, std::wstring_view name, bool replace) {
  std::vector<std::byte> information = NameInformation(folder, name, replace);
  IO_STATUS_BLOCK io{};
  return ::NtSetInformationFile(handle, &io, information.data(), static_cast<ULONG>(information.size()),
                                FileRenameInformation);
}

SystemStatus LinkInto(HANDLE handle, HANDLE folder, std::wstring_view name) {
  std::vector<std::byte> information = NameInformation(folder, name, false);
  IO_STATUS_BLOCK io{};
  return ::NtSetInformationFile(handle, &io, information.data(), static_cast<ULONG>(information.size()), kLinkInformation);
}

SystemStatus MarkForDeletion(HANDLE handle) {
  // FILE_DISPOSITION_INFORMATION, whose one member the headers spell in different ways.
  BOOLEAN disposition = TRUE;
  IO_STATUS_BLOCK io{};
  return ::NtSetInformationFile(handle, &io, &disposition, sizeof disposition, kDispositionInformation);
}

// Entries are appended: what the vector held stays, and a failure midway leaves those read so far.
SystemStatus ListEntries(HANDLE folder, std::vector<ListedEntry>& entries) {
  OwnedHandle listing;
  if (const SystemStatus status = ListingHandle(folder, listing); status != 0) return status;
  std::vector<std::byte> buffer(64 * 1024);
  // Only the first call restarts the listing; each later one goes on from the place the handle
  // keeps. Restarting every time would return the first buffer forever.
  for (bool first = true;; first = false) {
    const SystemStatus status = ReadEntries(listing.Get(), nullptr, false, first, buffer, [&](std::wstring_view name, DWORD attributes) {
      if (name != L"." && name != L"..") entries.push_back({std::wstring(name), attributes});
    });
    // A folder without a single entry may answer the first call with kNoSuchFile; after that, the
    // same status is a failure.
    if (status == kNoMoreFiles || (first && status == kNoSuchFile)) return 0;
    if (status != 0) return status;
  }
}

// Success with `attributes` empty means that the name is not listed; a failure leaves it empty
// too, so the status must be looked at first.
SystemStatus ListedAttributes(HANDLE folder, std::wstring_view name, std::optional<DWORD>& attributes) {
  attributes.reset();
  OwnedHandle listing;
  if (const SystemStatus status = ListingHandle(folder, listing); status != 0) return status;
  // Room for one entry with the longest name: 68 bytes before the name and 32768 * 2 for it, 65604
  // in all.
  std::vector<std::byte> buffer(offsetof(FullDirectoryEntry, fileName) + (kLongestName + 1) * sizeof(wchar_t));
  UNICODE_STRING mask = Counted(name);
  const SystemStatus status = ReadEntries(listing.Get(), &mask, true, true, buffer, [&](std::wstring_view listed, DWORD found) {
    // The mask holds no wildcard (no name may hold one): the entry listed is the one asked.
    if (::CompareStringOrdinal(listed.data(), static_cast<int>(listed.size()), name.data(), static_cast<int>(name.size()),
                               TRUE) == CSTR_EQUAL) {
      attributes = found;
    }
  });
  // Only the lookup of the name may end this way; a folder that cannot be reopened has returned
  // its status above.
  if (status == kNoMoreFiles || status == kNoSuchFile || IsMissingName(status)) return 0;
  return status;
}

SystemStatus FreeBytesOf(HANDLE handle, std::uint64_t& free) {
  FILE_FS_FULL_SIZE_INFORMATION size{};
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = ::NtQueryVolumeInformationFile(handle, &io, &size, sizeof size, FileFsFullSizeInformation);
  if (status != 0) return status;
  // The cast comes first so that the product is taken in 64 bits: 1000 units of 8 sectors of 512
  // bytes are 4096000 bytes.
  free = static_cast<std::uint64_t>(size.CallerAvailableAllocationUnits.QuadPart) * size.SectorsPerAllocationUnit *
         size.BytesPerSector;
  return 0;
}

namespace {

// Fits a DWORD, so the casts below cut nothing off.
constexpr std::size_t kLargestPiece = std::size_t{1} << 30;

// Splits the offset into its 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

// When a later piece fails, the count of bytes already read is still returned, so a caller must
// look at `error` as well.
std::size_t ReadThroughHandle(HANDLE handle, std::uint64_t offset, std::span<std::uint8_t> dst, unsigned long& error) {
  error = 0;
  std::size_t done = 0;
  while (done < dst.size()) {
    const DWORD want = static_cast<DWORD>(std::min(dst.size() - done, kLargestPiece));
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    if (!::ReadFile(handle, dst.data() + done, want, &got, &at)) {
      const DWORD failed = ::GetLastError();
      // A read that starts at or past the end fails with this code; it is the end of the file, not
      // an error.
      if (failed != ERROR_HANDLE_EOF) error = failed;
      break;
    }
    // Without this a read that succeeds with no bytes would repeat forever.
    if (got == 0) break;
    done += got;
  }
  return done;
}

unsigned long WriteThroughHandle(HANDLE handle, std::uint64_t offset, std::span<const std::uint8_t> src, bool atEnd) {
  std::size_t done = 0;
  while (done < src.size()) {
    const DWORD want = static_cast<DWORD>(std::min(src.size() - done, kLargestPiece));
    OVERLAPPED at = At(offset + done);
    // Both offsets all ones: the write goes at the file's end, as it is then.
    if (atEnd) at.Offset = at.OffsetHigh = 0xFFFFFFFFU;
    DWORD put = 0;
    // Pieces written before the failure stay in the file.
    if (!::WriteFile(handle, src.data() + done, want, &put, &at)) return ::GetLastError();
    done += put;
  }
  return 0;
}

}  // namespace du
