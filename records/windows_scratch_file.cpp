// Windows scratch files: new files of random names in the temporary folder, shared with no
// other handle and deleted by the system when closed.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/errors.h"
#include "base/windows_text.h"
#include "records/scratch_file.h"
#include "records/windows_handles.h"

namespace du {
namespace {

// Owns its handle, and closing it is what deletes the file. Errors name the folder, since the
// file's random name is not kept.
class WindowsScratchFile final : public File {
 public:
  WindowsScratchFile(HANDLE handle, std::string folder) : handle_(handle), folder_(std::move(folder)) {}
  ~WindowsScratchFile() override { ::CloseHandle(handle_); }
  WindowsScratchFile(const WindowsScratchFile&) = delete;
  WindowsScratchFile& operator=(const WindowsScratchFile&) = delete;

  // Fewer bytes than asked mean the end of the file; a failure throws, even when some bytes were
  // read before it.
  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
    unsigned long error = 0;
    const std::size_t done = ReadThroughHandle(handle_, offset, dst, error);
    if (error != 0) Fail(op::kReadScratch, error);
    return done;
  }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    if (const unsigned long error = WriteThroughHandle(handle_, offset, src)) Fail(op::kWriteScratch, error);
  }

  std::uint64_t Length() override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) Fail(op::kReadScratchLength, ::GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  // A scratch file never outlives the process: nothing of it needs to reach the disk.
  void Sync() override {}

  // No other handle can open the file.
  bool TryLockExclusive() override { return true; }

  // The folder, not the file's own path: it serves for messages, not for opening the file again.
  const std::string& Path() const override { return folder_; }

  FileStatus Status() override {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle_, &info)) Fail(op::kReadScratchStatus, ::GetLastError());
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
    FileStatus status;
    status.length = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                                 info.ftLastWriteTime.dwLowDateTime);
    // From ticks of 100 nanoseconds since 1601 to nanoseconds since 1970: 116444736010000000 ticks
    // are 10000000 past 1970, which gives 1000000000, one second.
    status.modified = (ticks - kTicksFrom1601To1970) * 100;
    status.device = info.dwVolumeSerialNumber;
    status.fileNumber = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return status;
  }

 private:
  [[noreturn]] void Fail(const FileOperation& operation, DWORD error) const {
    throw FileError(operation, folder_, SystemErrorText(error));
  }

  HANDLE handle_;
  std::string folder_;
};

std::wstring TemporaryFolder() {
  std::vector<wchar_t> folder(MAX_PATH + 1);
  for (;;) {
    // Returns the length without the terminator when the path fits, else the size needed with it;
    // so only a length below the buffer's size is a success.
    const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) throw FileError(op::kFindTemporaryFolder, "%TEMP%", SystemErrorText(::GetLastError()));
    if (length < folder.size()) return std::wstring(folder.data(), length);
    // The loop asks again rather than trusting the size, as the variable behind the path may
    // change between calls.
    folder.resize(length + 1);
  }
}

}  // namespace

std::string ScratchFolder() { return Utf8Text(TemporaryFolder()); }

std::unique_ptr<File> OpenScratchFile() {
  const std::wstring folder = TemporaryFolder();
  const std::string folderText = Utf8Text(folder);
  std::random_device random;
  constexpr int kAttempts = 16;
  for (int attempt = 0;; ++attempt) {
    std::wstring path = folder + L"dossier-update-scratch-";
    for (int part = 0; part < 2; ++part) {
      // Each draw gives eight digits, lowest four bits first: 0x1234ABCD becomes "dcba4321". Two
      // draws make sixteen digits.
      std::uint32_t number = random();
      for (int digit = 0; digit < 8; ++digit, number >>= 4) path += L"0123456789abcdef"[number & 0xFU];
    }
    path += L".tmp";
    // CREATE_NEW fails on a name that exists, so no other file is ever opened or emptied here.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return std::make_unique<WindowsScratchFile>(handle, folderText);
    // Taken at once, before another system call can replace it.
    const DWORD error = ::GetLastError();
    // Another file took that name first: draw another.
    if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt + 1 < kAttempts) continue;
    throw FileError(op::kCreateScratch, folderText, SystemErrorText(error));
  }
}

}  // namespace du
