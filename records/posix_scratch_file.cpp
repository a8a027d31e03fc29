// POSIX scratch files: unnamed files in $TMPDIR or /tmp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/errors.h"
#include "base/system_reason.h"
#include "records/scratch_file.h"

namespace du {
namespace {

class PosixScratchFile final : public File {
 public:
  PosixScratchFile(int fd, std::string folder) : fd_(fd), folder_(std::move(folder)) {}
  ~PosixScratchFile() override { ::close(fd_); }
  PosixScratchFile(const PosixScratchFile&) = delete;
  PosixScratchFile& operator=(const PosixScratchFile&) = delete;

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
    std::size_t done = 0;
    while (done < dst.size()) {
      const ssize_t n = ::pread(fd_, dst.data() + done, dst.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(op::kReadScratch);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    std::size_t done = 0;
    while (done < src.size()) {
      const ssize_t n = ::pwrite(fd_, src.data() + done, src.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(op::kWriteScratch);
      }
      done += static_cast<std::size_t>(n);
    }
  }

  std::uint64_t Length() override { return static_cast<std::uint64_t>(Stat().st_size); }

  // A scratch file never outlives the process: nothing of it needs to reach the disk.
  void Sync() override {}

  // No one else can open the file.
  bool TryLockExclusive() override { return true; }

  const std::string& Path() const override { return folder_; }

  FileStatus Status() override {
    const struct stat st = Stat();
    FileStatus status;
    status.length = static_cast<std::uint64_t>(st.st_size);
    status.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.fileNumber = static_cast<std::uint64_t>(st.st_ino);
    return status;
  }

 private:
  [[noreturn]] void Fail(const FileOperation& operation) const { throw FileError(operation, folder_, SystemReason(errno)); }

  struct stat Stat() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(op::kReadScratchStatus);
    return st;
  }

  int fd_;
  std::string folder_;
};

// Where the file system of the folder cannot make unnamed files: a named one, created with a
// name no other file has and removed at once.
int CreateAndRemove(const std::string& folder) {
  const std::string pattern = folder + (folder.ends_with('/') ? "" : "/") + "dossier-update-scratch-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw FileError(op::kCreateScratch, folder, SystemReason(errno));
  if (::unlink(name.data()) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError(op::kCreateScratch, folder, SystemReason(error));
  }
  return fd;
}

}  // namespace

std::string ScratchFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

std::unique_ptr<File> OpenScratchFile() {
  const std::string folder = ScratchFolder();
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // EISDIR: a system that does not know O_TMPFILE; EOPNOTSUPP: a file system that cannot.
    if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) {
      throw FileError(op::kCreateScratch, folder, SystemReason(errno));
    }
    fd = CreateAndRemove(folder);
  }
  return std::make_unique<PosixScratchFile>(fd, folder);
}

}  // namespace du
