// POSIX implementation of the file-system seam.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "base/system_reason.h"
#include "records/file_kind_text.h"
#include "records/file_system.h"
#include "records/folder_copying.h"
#include "records/folder_view.h"

namespace du {
namespace {

// The login name of a user, else "user N".
std::string UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_name != nullptr &&
      found->pw_name[0] != '\0') {
    return found->pw_name;
  }
  return Substitute(Tr("user {1}"), {std::to_string(uid)});
}

constexpr const char* kOtherNames =
    TrLater("it has other names (hard links), and what is written to it would be written to a file elsewhere");



[[noreturn]] void Fail(const FileOperation& operation, const std::string& path) {
  throw FileError(operation, path, SystemReason(errno));
}

FileStatus::Kind KindOf(mode_t mode) {
  return S_ISREG(mode)   ? FileStatus::Kind::kRegular
         : S_ISLNK(mode) ? FileStatus::Kind::kSymbolicLink
         : S_ISDIR(mode) ? FileStatus::Kind::kFolder
                         : FileStatus::Kind::kOther;
}

FileStatus StatusOf(const struct stat& st) {
  FileStatus status;
  status.kind = KindOf(st.st_mode);
  status.length = static_cast<std::uint64_t>(st.st_size);
  status.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.fileNumber = static_cast<std::uint64_t>(st.st_ino);
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  status.ownership = Ownership{st.st_uid, st.st_gid, st.st_mode & 07777};
  return status;
}

// Why a name that is not a regular file cannot be opened, in the user's terms.
std::string WhatModeIs(mode_t mode) {
  const SpecialFile special = S_ISFIFO(mode)                   ? SpecialFile::kFifo
                              : S_ISSOCK(mode)                 ? SpecialFile::kSocket
                              : S_ISCHR(mode) || S_ISBLK(mode) ? SpecialFile::kDevice
                                                               : SpecialFile::kUnknown;
  return WhatItIs(KindOf(mode), special);
}

// The bits a file or folder made by the utility may take of `mode`: a file its read and write
// bits only, a folder those and its search bits, and the set-group-ID bit that makes the
// files created in it take its group. Nothing is ever made set-user-ID, sticky, or an
// executable file, whatever the bits it copies say, and whoever wrote them.
mode_t AllowedBits(mode_t mode, const struct stat& target) {
  return S_ISDIR(target.st_mode) ? mode & 02777 : mode & 0666;
}

// Gives the open file or folder `fd` (named `path`, now as `target`) the owner, group and
// permission bits `mode` (those of them that AllowedBits keeps), then closes it. Owner and group first (a change of owner clears the
// set-id bits), where the process may set them: elsewhere the owner stays the process's own,
// as for any file it creates, and the group the wanted one when the process belongs to it.
// A group the file could not be given gets no access: never more than was asked.
void ApplyOwnership(int fd, const std::string& path, const struct stat& target, uid_t owner, gid_t group, mode_t mode) {
  // A file of other names (a hard link someone made to a file elsewhere) is no file of the
  // caller's: giving it an owner or bits would give them to that file.
  if (S_ISREG(target.st_mode) && target.st_nlink > 1) {
    ::close(fd);
    throw FileError(op::kSetPermissions, path, Tr(kOtherNames));
  }
  if (target.st_uid != owner || target.st_gid != group) {
    if (::fchown(fd, owner, group) != 0) {
      if (errno != EPERM || (::fchown(fd, static_cast<uid_t>(-1), group) != 0 && errno != EPERM)) {
        const int error = errno;
        ::close(fd);
        throw FileError(op::kSetOwner, path, SystemReason(error));
      }
    }
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0) {
    // The group is not known: never guessed, since a guess would take the group's bits away.
    const int error = errno;
    ::close(fd);
    throw FileError(op::kSetPermissions, path, SystemReason(error));
  }
  const bool sameGroup = now.st_gid == group;
  const mode_t allowed = AllowedBits(mode, target);
  if (::fchmod(fd, sameGroup ? allowed : allowed & ~mode_t{02070}) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError(op::kSetPermissions, path, SystemReason(error));
  }
  ::close(fd);
}

class PosixFile final : public File {
 public:
  // `append`: opened with O_APPEND, every write goes at the end (OpenMode::kAppend).
  PosixFile(int fd, std::string path, bool append = false) : fd_(fd), path_(std::move(path)), append_(append) {}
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
        Fail(op::kRead, path_);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    std::size_t done = 0;
    while (done < src.size()) {
      const ssize_t n = append_ ? ::write(fd_, src.data() + done, src.size() - done)
                                : ::pwrite(fd_, src.data() + done, src.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(op::kWrite, path_);
      }
      done += static_cast<std::size_t>(n);
    }
  }

  std::uint64_t Length() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(op::kReadLength, path_);
    return static_cast<std::uint64_t>(st.st_size);
  }

  void Sync() override {
    if (::fdatasync(fd_) != 0) Fail(op::kFlush, path_);
  }

  // A failure here loses nothing: the flush that follows reports any real error.
  void StartWriteBack() override { ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

  bool TryLockExclusive() override {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      Fail(op::kLock, path_);
    }
    return true;
  }

  // A read lease (F_SETLEASE, F_RDLCK). The system tells of a break with SIGIO, whose
  // default would end the process: it is ignored, and the lease asked about instead.
  LeaseTaken TryLease() override {
    static std::once_flag ignoring;
    std::call_once(ignoring, [] { ::signal(SIGIO, SIG_IGN); });
    if (::fcntl(fd_, F_SETLEASE, F_RDLCK) == 0) {
      leased_ = true;
      return {LeaseTaken::Kind::kHeld};
    }
    const int error = errno;
    if (error == EAGAIN || error == EBUSY) return {LeaseTaken::Kind::kOpenForWriting};
    return {LeaseTaken::Kind::kUnavailable, SystemReason(error)};
  }

  bool LeaseIntact() override { return !leased_ || ::fcntl(fd_, F_GETLEASE) == F_RDLCK; }

  bool ImmutableOrAppendOnly() override {
    int flags = 0;
    return ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
  }

  const std::string& Path() const override { return path_; }
  int Descriptor() const { return fd_; }

  FileStatus Status() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(op::kReadStatus, path_);
    return StatusOf(st);
  }

 private:
  int fd_;
  std::string path_;
  bool append_;
  bool leased_ = false;
};

// The names of a folder, reached through a handle to it (`folder_` is then the folder's
// path, which every path given must start with), or the names of the whole system, reached
// by their paths (AT_FDCWD). Every operation is a system call relative to the handle on the
// last part of the name, which is never followed as a link.
class PosixNames final : public FolderView {
 public:
  PosixNames() = default;
  // Takes `folderHandle`, a descriptor of `folder` (which ends with a separator).
  PosixNames(int folderHandle, std::string folder) : at_(folderHandle), folder_(std::move(folder)) {}
  ~PosixNames() override {
    if (at_ != AT_FDCWD) ::close(at_);
  }
  PosixNames(const PosixNames&) = delete;
  PosixNames& operator=(const PosixNames&) = delete;

  FileSystemCapabilities Capabilities() const override {
    return {.threadSafe = true, .renameReplacesOpenFiles = true, .flushesFolders = true, .sharesBlocks = true};
  }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    const std::string name = Name(path, op::kOpen);
    // The name's last part is never followed as a link, and a FIFO or device opens without
    // waiting, so that it can be refused. A new file is its creator's alone until the
    // update gives it the owner and permissions it is to have.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kCreate:
      case OpenMode::kReplace: flags |= O_RDWR | O_CREAT; break;
      case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
      case OpenMode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    }
    int fd;
    do {
      fd = ::openat(at_, name.c_str(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int error = errno;
      struct stat st {};
      if (::fstatat(at_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        throw FileError(op::kOpen, path, WhatModeIs(st.st_mode));
      }
      throw FileError(op::kOpen, path, SystemReason(error));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      throw FileError(op::kOpen, path, SystemReason(error));
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      throw FileError(op::kOpen, path, WhatModeIs(st.st_mode));
    }
    // Nothing is written into a file of other names (a hard link someone made to a file
    // elsewhere, under a name the update writes): it would be written there too.
    if (mode != OpenMode::kRead && st.st_nlink > 1) {
      ::close(fd);
      throw FileError(op::kOpen, path, Tr(kOtherNames));
    }
    // Emptied only now that it is known to be a regular file. O_NONBLOCK stays: it changes
    // nothing for a regular file's reads and writes (open(2)).
    if (mode == OpenMode::kReplace && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      throw FileError(op::kOpen, path, SystemReason(error));
    }
    return std::make_unique<PosixFile>(fd, path, mode == OpenMode::kAppend);
  }

  std::optional<FileStatus> Status(const std::string& path) override {
    struct stat st {};
    if (::fstatat(at_, Name(path, op::kLookFor).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return StatusOf(st);
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    Fail(op::kLookFor, path);
  }

  void Remove(const std::string& path) override {
    if (::unlinkat(at_, Name(path, op::kDelete).c_str(), 0) != 0) Fail(op::kDelete, path);
  }

  void Rename(const std::string& from, const std::string& to) override {
    const FileOperation operation = op::kRenameTo.On(from);
    if (::renameat(at_, Name(from, op::kRename).c_str(), at_, Name(to, operation).c_str()) != 0) Fail(operation, to);
  }

  // renameat2(RENAME_NOREPLACE) where the file system has it; elsewhere the default.
  bool RenameIfFree(const std::string& from, const std::string& to) override {
    const FileOperation operation = op::kRenameTo.On(from);
    if (::renameat2(at_, Name(from, op::kRename).c_str(), at_, Name(to, operation).c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno == EEXIST) return false;
    if (errno == EINVAL || errno == ENOSYS) return FileSystem::RenameIfFree(from, to);
    Fail(operation, to);
  }

  // renameat2(RENAME_EXCHANGE): Linux 3.15 on, where the file system has it.
  bool ExchangeNames(const std::string& a, const std::string& b) override {
    const FileOperation operation = op::kSwapNamesWith.On(a);
    if (::renameat2(at_, Name(a, op::kSwapNames).c_str(), at_, Name(b, operation).c_str(), RENAME_EXCHANGE) == 0) {
      return true;
    }
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) return false;
    Fail(operation, b);
  }

  void CopyPermissions(const std::string& from, const std::string& to) override {
    // The source is not followed either: a link's target is no file of the dossier. (A
    // folder named with its final "/" is the folder even when the name is a link to it.)
    struct stat source {};
    const auto [sourceAt, sourceName] = Source(from);
    if (::fstatat(sourceAt, sourceName.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) Fail(op::kReadPermissions, from);
    if (!S_ISREG(source.st_mode) && !S_ISDIR(source.st_mode)) {
      throw FileError(op::kReadPermissions, from, WhatModeIs(source.st_mode));
    }
    int fd;
    do {
      fd = ::openat(at_, Name(to, op::kSetPermissions).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(op::kSetPermissions, to);
    struct stat target {};
    if (::fstat(fd, &target) != 0 || !(S_ISREG(target.st_mode) || (S_ISDIR(source.st_mode) && S_ISDIR(target.st_mode)))) {
      const int error = errno;
      ::close(fd);
      throw FileError(op::kSetPermissions, to, S_ISREG(target.st_mode) ? SystemReason(error) : WhatModeIs(target.st_mode));
    }
    // A file takes read and write bits only, never an execute or special bit (AllowedBits).
    ApplyOwnership(fd, to, target, source.st_uid, source.st_gid, source.st_mode & 07777);
  }

  void SetOwnership(const std::string& path, const Ownership& ownership) override {
    int fd;
    do {
      fd = ::openat(at_, Name(path, op::kSetPermissions).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(op::kSetPermissions, path);
    struct stat target {};
    if (::fstat(fd, &target) != 0 || !(S_ISREG(target.st_mode) || S_ISDIR(target.st_mode))) {
      const int error = errno;
      ::close(fd);
      throw FileError(op::kSetPermissions, path, S_ISREG(target.st_mode) ? SystemReason(error) : WhatModeIs(target.st_mode));
    }
    ApplyOwnership(fd, path, target, ownership.owner, ownership.group, ownership.mode & 07777);
  }

  void SyncFolder(const std::string& folder) override { FlushFolder(folder, op::kFlushFolder, ::fsync); }

  void SyncAll(const std::string& folder) override { FlushFolder(folder, op::kFlushFileSystem, ::syncfs); }

  std::vector<std::string> ListFolder(const std::string& folder) override {
    const int fd = OpenFolderHandle(folder, op::kListFolder);
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      const int error = errno;
      ::close(fd);
      throw FileError(op::kListFolder, Shown(folder), SystemReason(error));
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) throw FileError(op::kListFolder, Shown(folder), SystemReason(error));
    return names;
  }

  std::unique_ptr<FileSystem> OpenFolder(const std::string& folder) override {
    if (at_ != AT_FDCWD) {
      const std::string name = Name(folder, op::kOpenFolder);
      if (name != ".") return std::make_unique<PosixNames>(OpenSubfolderHandle(folder, name), WithFinalSeparator(folder));
    }
    return std::make_unique<PosixNames>(OpenFolderHandle(folder, op::kOpenFolder),
                                        at_ == AT_FDCWD ? WithFinalSeparator(folder) : folder_);
  }

  std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) override {
    const std::string name = Name(folder, op::kOpenFolder);
    if (at_ == AT_FDCWD || name == ".") {
      return std::make_unique<PosixNames>(OpenFolderHandle(folder, op::kOpenFolder),
                                          at_ == AT_FDCWD ? WithFinalSeparator(folder) : folder_);
    }
    return std::make_unique<PosixNames>(OpenSubfolderHandle(folder, name), WithFinalSeparator(folder));
  }

  // Climbs from the folder through "..", each step opened from the handle below it, up to the
  // root (the folder that is its own parent).
  bool Within(const std::string& folder, const FileStatus& other) override {
    int fd = OpenFolderHandle(folder, op::kOpenFolder);
    for (;;) {
      struct stat st {};
      if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(op::kOpenFolder, Shown(folder), SystemReason(error));
      }
      if (static_cast<std::uint64_t>(st.st_dev) == other.device && static_cast<std::uint64_t>(st.st_ino) == other.fileNumber) {
        ::close(fd);
        return true;
      }
      int parent;
      do {
        parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      } while (parent < 0 && errno == EINTR);
      struct stat above {};
      const bool top = parent < 0 || ::fstat(parent, &above) != 0 || (above.st_dev == st.st_dev && above.st_ino == st.st_ino);
      ::close(fd);
      if (top) {
        if (parent >= 0) ::close(parent);
        return false;
      }
      fd = parent;
    }
  }

  void MakeFolder(const std::string& path) override {
    if (::mkdirat(at_, Name(path, op::kCreateFolder).c_str(), 0700) != 0) Fail(op::kCreateFolder, path);
  }

  void RemoveFolder(const std::string& path) override {
    if (::unlinkat(at_, Name(path, op::kRemoveFolder).c_str(), AT_REMOVEDIR) != 0) Fail(op::kRemoveFolder, path);
  }

  std::uint64_t FreeSpace(const std::string& folder) override {
    const int fd = OpenFolderHandle(folder, op::kReadFreeSpace);
    struct statvfs st {};
    const int result = ::fstatvfs(fd, &st);
    const int error = errno;
    ::close(fd);
    if (result != 0) throw FileError(op::kReadFreeSpace, Shown(folder), SystemReason(error));
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
  }

  std::optional<WriteSpeed> MeasureWriting(const std::string& folder) override {
    const int at = OpenFolderHandle(folder, op::kWrite);
    const auto seconds = [](auto since) {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    };
    // A file with no name in the folder (O_TMPFILE): it goes when it is closed.
    const auto unnamed = [at] { return ::openat(at, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); };
    const auto writeAll = [](int fd, const std::vector<char>& block, std::size_t times) {
      for (std::size_t i = 0; i < times; ++i) {
        if (::pwrite(fd, block.data(), block.size(), static_cast<off_t>(i * block.size())) != static_cast<ssize_t>(block.size())) {
          return false;
        }
      }
      return true;
    };
    std::optional<WriteSpeed> speed;
    // Never more than a hundredth of what is free there: the measure must not fill the disk of
    // a program at work beside it.
    struct statvfs space {};
    if (::fstatvfs(at, &space) != 0 ||
        static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize) < (std::uint64_t{800} << 20)) {
      ::close(at);
      return std::nullopt;
    }
    const std::vector<char> small(4096, 'x');
    const std::vector<char> large(std::size_t{1} << 18, 'x');
    constexpr std::size_t kFiles = 16;
    constexpr std::size_t kLargeBlocks = 32;  // 8 MiB
    bool made = true;
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kFiles && made; ++i) {
      const int fd = unnamed();
      made = fd >= 0 && writeAll(fd, small, 1);
      if (fd >= 0) ::close(fd);
    }
    if (made) {
      WriteSpeed measured;
      measured.secondsPerFile = seconds(start) / kFiles;
      const int fd = unnamed();
      if (fd >= 0) {
        start = std::chrono::steady_clock::now();
        if (writeAll(fd, small, 1) && ::fdatasync(fd) == 0) {
          measured.secondsPerFlush = seconds(start);
          start = std::chrono::steady_clock::now();
          if (writeAll(fd, large, kLargeBlocks) && ::fdatasync(fd) == 0) {
            measured.bytesPerSecond = static_cast<double>(kLargeBlocks * large.size()) / std::max(seconds(start), 1e-6);
            speed = measured;
          }
        }
        ::close(fd);
      }
    }
    ::close(at);
    return speed;
  }

  FolderAccess AccessToNames(const std::string& folder) override {
    const int fd = OpenFolderHandle(folder, op::kReadPermissions);
    FolderAccess access;
    access.privileged = ::geteuid() == 0;
    // Asked of the system for the effective user and groups: creating, renaming and removing
    // a name take writing and searching the folder.
    if (::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) access.denied = SystemReason(errno);
    // A folder marked immutable or append-only takes no rename or removal, whoever asks.
    int flags = 0;
    if (access.denied.empty() && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
      access.denied = Tr("the folder is marked immutable or append-only");
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid != ::geteuid()) {
      access.ownerElse = UserName(st.st_uid);
      access.ownFilesOnly = (st.st_mode & S_ISVTX) != 0 && !access.privileged;
      access.user = ::geteuid();
    }
    ::close(fd);
    return access;
  }

  std::optional<std::uint64_t> FreeFileNames(const std::string& folder) override {
    try {
      const int fd = OpenFolderHandle(folder, op::kReadFreeSpace);
      struct statvfs st {};
      const int result = ::fstatvfs(fd, &st);
      ::close(fd);
      // A file system that makes its inodes as needed says it has none (f_files 0).
      if (result != 0 || st.f_files == 0) return std::nullopt;
      return static_cast<std::uint64_t>(st.f_favail);
    } catch (const FileError&) {
      return std::nullopt;
    }
  }

  void ReflinkOrCopy(File& from, const std::string& to) override { ReflinkOrCopyReading(from, to, {}); }

  // A reflink (FICLONE: Btrfs, XFS, ...) where the file system can share blocks; elsewhere
  // (another file system, or one without reflinks) a whole copy, its bytes read once and
  // handed to `reader` as they are written.
  CopyMade ReflinkOrCopyReading(File& from, const std::string& to, const CopiedBytes& reader) override {
    int fd;
    do {
      fd = ::openat(at_, Name(to, op::kCreate).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(op::kCreate, to);
    PosixFile copy(fd, to);
    if (const auto* source = dynamic_cast<const PosixFile*>(&from)) {
      if (::ioctl(fd, FICLONE, source->Descriptor()) == 0) {
        copy.Sync();
        return CopyMade::kSharedBlocks;
      }
      const int error = errno;
      if (error != EOPNOTSUPP && error != EXDEV && error != EINVAL && error != ENOTTY && error != ENOSYS) {
        throw FileError(op::kShareBlocksWith.On(from.Path()), to, SystemReason(error));
      }
    }
    CopyWholeFile(from, copy, reader);
    return CopyMade::kWholeSeen;
  }

  // The open file's own descriptor, named through /proc, is linked (AT_SYMLINK_FOLLOW takes
  // the file that descriptor is open on, whatever its name holds by now). No /proc, another
  // file system, one without links (EPERM), a file at its count of links, or a file that
  // has no name left: no link, and the caller copies instead. The file's bytes are flushed
  // before it is linked, not after: the link changes the file's count of links, and a flush
  // after it would wait for that change to reach the file system's journal too, one file at
  // a time (XFS forces its log for each); the name and the count reach the disk together
  // when the caller flushes the folder.
  bool HardLink(File& from, const std::string& to) override {
    auto* source = dynamic_cast<PosixFile*>(&from);
    if (source == nullptr) return false;
    const std::string name = Name(to, op::kLinkAs.On(from.Path()));
    source->Sync();
    const std::string opened = "/proc/self/fd/" + std::to_string(source->Descriptor());
    if (::linkat(AT_FDCWD, opened.c_str(), at_, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int error = errno;
      if (error == EXDEV || error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOENT ||
          error == EACCES || error == ENOSYS) {
        return false;
      }
      throw FileError(op::kLinkAs.On(from.Path()), to, SystemReason(error));
    }
    return true;
  }

 protected:
  // The name to give the system calls for `path`: the path itself for the whole system,
  // and, in a folder, the entry's name ("." for the folder itself). A path outside the
  // folder is refused.
  std::string Name(const std::string& path, const FileOperation& operation) const {
    if (at_ == AT_FDCWD) return path.empty() ? "." : path;
    const std::string name = EntryOf(folder_, path, operation);
    return name.empty() ? "." : name;
  }

  // Where to read `path` from, which may lie outside a view's folder: a read cannot be sent
  // to change anything.
  std::pair<int, std::string> Source(const std::string& path) const {
    if (at_ != AT_FDCWD) {
      if (const std::optional<std::string> name = EntryIn(folder_, path)) return {at_, name->empty() ? "." : *name};
    }
    return {AT_FDCWD, path.empty() ? "." : path};
  }

 private:
  static std::string Shown(const std::string& folder) { return folder.empty() ? "." : folder; }

  // A new descriptor of a folder: the folder itself, or (for the whole system) any folder,
  // a link to one being followed. In a folder, only the folder itself opens.
  int OpenFolderHandle(const std::string& folder, const FileOperation& operation) const {
    const std::string name = Name(folder, operation);
    if (at_ != AT_FDCWD && name != ".") {
      throw FileError(operation, folder, NotTheFolder(folder_));
    }
    int fd;
    do {
      fd = ::openat(at_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(operation, Shown(folder));
    return fd;
  }

  // A new descriptor of the folder `name` of this one (`folder` is its path): never through a
  // link, which is refused as what it is.
  int OpenSubfolderHandle(const std::string& folder, const std::string& name) const {
    int fd;
    do {
      fd = ::openat(at_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int error = errno;
      struct stat st {};
      if ((error == ELOOP || error == ENOTDIR) && ::fstatat(at_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          !S_ISDIR(st.st_mode)) {
        throw FileError(op::kOpenFolder, folder, S_ISLNK(st.st_mode) ? WhatModeIs(st.st_mode) : Tr("it is not a folder"));
      }
      throw FileError(op::kOpenFolder, folder, SystemReason(error));
    }
    return fd;
  }

  // Opens the folder, runs `flush` on it and closes it.
  void FlushFolder(const std::string& folder, const FileOperation& operation, int (*flush)(int)) const {
    const int fd = OpenFolderHandle(folder, op::kOpenFolder);
    if (flush(fd) != 0) {
      const int error = errno;
      ::close(fd);
      throw FileError(operation, Shown(folder), SystemReason(error));
    }
    ::close(fd);
  }

  int at_ = AT_FDCWD;
  std::string folder_;
};

PosixNames& ThePosixFileSystem() {
  static PosixNames instance;  // the whole system's names: stateless
  return instance;
}

}  // namespace

bool ProcessIsPrivileged() { return ::geteuid() == 0; }

void AllowManyOpenFiles() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

FileSystem& PosixFileSystem() { return ThePosixFileSystem(); }

FileSystem& SystemFileSystem() { return ThePosixFileSystem(); }

FolderCopying& SystemFolderCopying() { return ThePosixFileSystem(); }

}  // namespace du
