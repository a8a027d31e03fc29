// POSIX implementation of the file-system seam.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "records/errors.h"
#include "records/file_system.h"

namespace du {
namespace {

// The system's text for an error number; safe to call from several threads.
std::string SystemReason(int error) {
  std::array<char, 256> text{};
  return ::strerror_r(error, text.data(), text.size());
}

[[noreturn]] void Fail(const std::string& operation, const std::string& path) {
  throw FileError(operation, path, SystemReason(errno));
}

// Opens a folder, runs `flush` on it and closes it.
void FlushFolder(const std::string& folder, const char* operation, int (*flush)(int)) {
  const std::string path = folder.empty() ? "." : folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("open the folder", path);
  if (flush(fd) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError(operation, path, SystemReason(error));
  }
  ::close(fd);
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
    std::size_t done = 0;
    while (done < dst.size()) {
      const ssize_t n = ::pread(fd_, dst.data() + done, dst.size() - done,
                                static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("read", path_);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    std::size_t done = 0;
    while (done < src.size()) {
      const ssize_t n = ::pwrite(fd_, src.data() + done, src.size() - done,
                                 static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("write", path_);
      }
      done += static_cast<std::size_t>(n);
    }
  }

  std::uint64_t Length() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail("read the length of", path_);
    return static_cast<std::uint64_t>(st.st_size);
  }

  void Sync() override {
    if (::fdatasync(fd_) != 0) Fail("flush", path_);
  }

  // A failure here loses nothing: the flush that follows reports any real error.
  void StartWriteBack() override { ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

  bool TryLockExclusive() override {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      Fail("lock", path_);
    }
    return true;
  }

  const std::string& Path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
};

class Posix final : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kReplace: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail("open", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      throw FileError("open", path, SystemReason(error));
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      throw FileError("open", path, "not a regular file");
    }
    return std::make_unique<PosixFile>(fd, path);
  }

  bool Exists(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT || errno == ENOTDIR) return false;
    Fail("look for", path);
  }

  void Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) Fail("delete", path);
  }

  void Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) Fail("rename '" + from + "' to", to);
  }

  void CopyPermissions(const std::string& from, const std::string& to) override {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) Fail("read the permissions of", from);
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0) Fail("set the permissions of", to);
    // Owner and group follow where the process may set them; elsewhere they stay the
    // process's own, as for any file it creates.
    if (::chown(to.c_str(), st.st_uid, st.st_gid) != 0 && errno != EPERM) {
      Fail("set the owner of", to);
    }
  }

  void SyncFolder(const std::string& folder) override { FlushFolder(folder, "flush the folder", ::fsync); }

  void SyncAll(const std::string& folder) override { FlushFolder(folder, "flush the file system of", ::syncfs); }

  std::vector<std::string> ListFolder(const std::string& folder) override {
    const std::string path = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) Fail("list the folder", path);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) throw FileError("list the folder", path, SystemReason(error));
    return names;
  }
};

}  // namespace

void FileSystem::SyncAll(const std::string& folder) {
  throw FileError("flush the file system of", folder, "not supported by this file system");
}

FileSystem& PosixFileSystem() {
  static Posix instance;  // stateless
  return instance;
}

}  // namespace du
