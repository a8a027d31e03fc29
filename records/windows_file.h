// An open file of the Windows file system, whichever way it was opened (by its path, or by
// its name in a folder's handle), and what the system tells of files in the seam's terms.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>

#include "base/file_operations.h"
#include "records/file_system.h"
#include "records/unflushed_files.h"

namespace du {

[[noreturn]] void FailWith(const FileOperation& operation, const std::string& path, unsigned long error);
[[noreturn]] void FailWithLastError(const FileOperation& operation, const std::string& path);

// What the system tells of an open file or folder, in the seam's terms: a reparse point (a
// symbolic link, a junction) is a link.
FileStatus StatusOf(const BY_HANDLE_FILE_INFORMATION& info);
// The same with the attributes a folder lists for it: a file system may follow a link of its
// own on every open and show it only there (a Unix link under a compatibility layer).
FileStatus::Kind KindOf(DWORD attributes);

// Why a file cannot be opened while another program, or another run, holds it.
const char* HeldElsewhere();
// The same for the file at `path`, naming the programs that hold it where the system's
// Restart Manager tells them.
std::string HeldElsewhere(const std::string& path);

// Others may read a file that the run holds, and rename it once the run lets go of it, but
// not write it. A reader of a file that the run itself holds for writing lets that writer be:
// the writer's own handle still keeps everyone else from writing.
DWORD SharingFor(OpenMode mode, UnflushedFiles& written, const std::string& path);

class WindowsFile final : public File, public UnflushedFiles::OpenFile {
 public:
  // Takes `handle`. `written`: the run's list of written files, null for a file opened for
  // reading only; `append`: every write goes at the end (OpenMode::kAppend).
  WindowsFile(HANDLE handle, std::string path, UnflushedFiles* written, bool append = false);
  ~WindowsFile() override;
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override;
  void WriteAt(std::uint64_t offset, ConstByteSpan src) override;
  std::uint64_t Length() override;
  void Sync() override { Flush(); }
  bool TryLockExclusive() override;
  const std::string& Path() const override { return path_; }
  FileStatus Status() override;
  // Flushes the file's data, whichever handle of this process wrote it.
  void Flush() override;

  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
  std::string path_;
  UnflushedFiles* written_;
  bool append_;
};

// Takes the handle of a file just opened as `path` with `mode` and hands it over as a File,
// once it is known to be a plain file (anything else is refused, naming what it is), emptied
// for OpenMode::kReplace. A file opened for writing joins the run's list `written`.
std::unique_ptr<File> OpenedFile(HANDLE handle, const std::string& path, OpenMode mode, UnflushedFiles& written);

}  // namespace du

#endif
