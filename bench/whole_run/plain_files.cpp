/*
 * Copies, lists and flushes files for the measurements. There are two ways of copying: the plain
 * copies read and write through a buffer of the caller's, while copies that set up a run stay
 * inside the kernel. Each public copy flushes before it returns, a single plain copy by its file
 * and folder, the others by the whole file system. Listings taken before and after a run are
 * compared to find what it produced. CopyFolder and Recreate make their target folder; the other
 * copies need it to exist. Failed system calls end in an exception naming the operation and the
 * path.
 */
#include "whole_run/plain_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace du::bench {
namespace {

// Reads errno, so it has to be called straight after the call that failed, before anything else
// can change it. `operation` completes the sentence "cannot ...".
[[noreturn]] void Fail(const std::string& operation, const std::string& path) {
  throw std::runtime_error("cannot " + operation + " '" + path + "': " + std::strerror(errno));
}

// A file descriptor closed on every path out.
class Descriptor {
 public:
  // O_CLOEXEC keeps the descriptor from programs started later. The mode counts only when the
  // flags create a file. If opening fails, the constructor throws and the destructor doesn't run,
  // so -1 is never closed.
  Descriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0) Fail("open", path);
  }
  ~Descriptor() { ::close(fd_); }
  // A copy would close the same descriptor a second time, by then perhaps in use for another file.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// write may take fewer bytes than offered, so the loop moves on by what was taken: of 100 bytes
// with 60 accepted, the next call offers the last 40. A call interrupted by a signal is simply
// repeated.
void WriteAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write", path);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// The buffer must not be empty: reading 0 bytes returns 0, which the loop takes for the end of the
// file. Its size sets how much each read may take.
std::uint64_t CopyBytes(const std::string& from, const std::string& to, std::vector<std::uint8_t>& buffer,
                        bool flush) {
  const Descriptor in(from, O_RDONLY);
  const Descriptor out(to, O_WRONLY | O_CREAT | O_TRUNC);
  std::uint64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("read", from);
    }
    if (n == 0) break;
    WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(n), to);
    copied += static_cast<std::uint64_t>(n);
  }
  // Done while the descriptor is still open. Callers copying many files pass false and flush once
  // afterwards.
  if (flush && ::fdatasync(out.Get()) != 0) Fail("flush", to);
  return copied;
}

// Keeps the slash: "a/b" gives "a/", and a bare "b" gives ".", which can be opened as a folder.
std::string FolderOfPath(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Copies a file for a run to work on, inside the kernel, as `cp` does: the set-up of a
// measurement leaves the page cache as the usual tools leave it.
void CopyForRun(const std::string& from, const std::string& to) {
  const Descriptor in(from, O_RDONLY);
  const Descriptor out(to, O_WRONLY | O_CREAT | O_TRUNC);
  for (;;) {
    // With null offsets both descriptors move on by what was copied, so each turn continues where
    // the last one ended, up to 1 GiB at a time, until 0 marks the end.
    const ssize_t n = ::copy_file_range(in.Get(), nullptr, out.Get(), nullptr, std::size_t{1} << 30, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("copy", from);
    }
    if (n == 0) break;
  }
}

}  // namespace

std::uint64_t PlainCopy(const std::string& from, const std::string& to, std::vector<std::uint8_t>& buffer) {
  const std::uint64_t copied = CopyBytes(from, to, buffer, true);
  // Flushing the file doesn't cover its entry in the folder; a new name reaches the disk for
  // certain only with the folder flushed too.
  const Descriptor folder(FolderOfPath(to), O_RDONLY | O_DIRECTORY);
  if (::fsync(folder.Get()) != 0) Fail("flush the folder", FolderOfPath(to));
  return copied;
}

void PlainCopyFiles(const std::string& from, const std::vector<std::string>& names, const std::string& to,
                    std::vector<std::uint8_t>& buffer) {
  // No flush per file: the one below covers them all, and is part of the time the caller measures.
  for (const std::string& name : names) CopyBytes(from + name, to + name, buffer, false);
  SyncFileSystem(to);
}

void CopyFolder(const std::string& from, const std::string& to) {
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    // Subfolders and their contents are left out, as they are in FolderBytes and ListFiles.
    if (!entry.is_regular_file()) continue;
    CopyForRun(entry.path().string(), to + "/" + entry.path().filename().string());
  }
  SyncFileSystem(to);
}

void StageFile(const std::string& from, const std::string& to) {
  CopyForRun(from, to);
  SyncFileSystem(FolderOfPath(to));
}

void StageFiles(const std::string& from, const std::vector<std::string>& names, const std::string& to) {
  for (const std::string& name : names) CopyForRun(from + name, to + name);
  SyncFileSystem(to);
}

void Recreate(const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
}

// Flushes first and waits afterwards, so the pause begins with nothing of ours left to be written.
void Settle(const std::string& folder, double seconds) {
  SyncFileSystem(folder);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Flushes everything pending on the file system that holds `path`, not just this folder. `path`
// must be an existing folder.
void SyncFileSystem(const std::string& path) {
  const Descriptor folder(path, O_RDONLY | O_DIRECTORY);
  if (::syncfs(folder.Get()) != 0) Fail("flush the file system of", path);
}

std::uint64_t FolderBytes(const std::string& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

// Keyed by the bare file name, so listings of the same folder can be matched. The time of change
// is kept in nanoseconds (2 s and 5 ns become 2000000005), so that a quick rewrite to the same
// size still shows.
std::map<std::string, FileState> ListFiles(const std::string& folder) {
  std::map<std::string, FileState> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) != 0) Fail("look at", entry.path().string());
    if (!S_ISREG(st.st_mode)) continue;
    files[entry.path().filename().string()] = {static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_size),
                                               st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
  }
  return files;
}

std::map<std::string, std::uint64_t> ProducedFiles(const std::map<std::string, FileState>& before,
                                                   const std::map<std::string, FileState>& after) {
  std::map<std::string, std::uint64_t> produced;
  for (const auto& [name, state] : after) {
    const auto old = before.find(name);
    // New files count, and so do files whose state changed, even if rewritten in place; GoneFiles
    // by contrast looks at the inode alone. Deleted files don't appear, as only `after` is gone
    // through.
    if (old == before.end() || !(old->second == state)) produced[name] = state.size;
  }
  return produced;
}

std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) Fail("read the free space of", path);
  // f_bavail counts the blocks open to ordinary users, without the reserve for root, in units of
  // f_frsize. The cast comes first so that the product is made in 64 bits.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Names the file system for the run's notes, since times depend on it. A type not in the list
// comes back as its number in hex, so the note still identifies it.
std::string FileSystemType(const std::string& path) {
  struct statfs st {};
  if (::statfs(path.c_str(), &st) != 0) Fail("read the file system of", path);
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0xEF53UL: return "ext4";
    case 0x58465342UL: return "xfs";
    case 0x9123683EUL: return "btrfs";
    case 0x01021994UL: return "tmpfs";
    default: break;
  }
  std::ostringstream hex;
  hex << "0x" << std::hex << static_cast<unsigned long>(st.f_type);
  return hex.str();
}

}  // namespace du::bench
