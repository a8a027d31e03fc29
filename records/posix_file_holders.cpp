// Linux: /proc/locks names the process of every lock by its file's device and inode; the
// entries of /proc/PID/fd lead to the files each process has open, /proc/PID/fdinfo tells how
// each is open; /proc/PID/comm names its program. Processes this user may not look into are
// passed over.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "records/file_holders.h"

namespace du {
namespace {

// A number that is the whole of `text`, in `base`.
bool ReadWhole(std::string_view text, std::uint64_t& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

std::string ProgramOf(std::uint64_t id) {
  std::ifstream comm("/proc/" + std::to_string(id) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::vector<HoldingProcess> Named(const std::set<std::uint64_t>& ids) {
  std::vector<HoldingProcess> processes;
  for (const std::uint64_t id : ids) processes.push_back({id, ProgramOf(id)});
  return processes;
}

bool IsFile(const struct stat& st, const FileStatus& file) {
  return static_cast<std::uint64_t>(st.st_dev) == file.device && static_cast<std::uint64_t>(st.st_ino) == file.fileNumber;
}

// Whether the descriptor `fd` of process `id` is open for writing, as /proc/PID/fdinfo/FD
// says ("flags:\t0100002", octal).
bool OpenForWriting(std::uint64_t id, const char* fd) {
  std::ifstream info("/proc/" + std::to_string(id) + "/fdinfo/" + fd);
  std::string line;
  while (std::getline(info, line)) {
    if (!line.starts_with("flags:")) continue;
    std::string digits = line.substr(6);
    digits.erase(0, digits.find_first_not_of(" \t"));
    std::uint64_t flags = 0;
    return ReadWhole(digits, flags, 8) && (flags & O_ACCMODE) != O_RDONLY;
  }
  return false;
}

// The text of /proc/locks, read to its end.
std::string LocksText() {
  const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  std::array<char, 65536> block{};
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(block.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// The holders of the lock of `file` that the text of /proc/locks lists.
std::vector<HoldingProcess> HoldersIn(const std::string& text, const FileStatus& file) {
  std::istringstream locks(text);
  const auto self = static_cast<std::uint64_t>(::getpid());
  std::ostringstream where;
  where << std::hex;
  where.width(2);
  where.fill('0');
  where << major(static_cast<dev_t>(file.device)) << ':';
  where.width(2);
  where << minor(static_cast<dev_t>(file.device)) << ':' << std::dec << file.fileNumber;
  std::set<std::uint64_t> ids;
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") != std::string::npos) continue;
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, inode;
    if (!(fields >> number >> kind >> advisory >> mode >> pid >> inode) || inode != where.str()) continue;
    std::uint64_t id = 0;
    if (ReadWhole(pid, id) && id != 0) ids.insert(id);  // 0: a process this namespace does not see
  }
  std::vector<HoldingProcess> holders = Named(ids);
  for (HoldingProcess& holder : holders) holder.thisProcess = holder.id == self;
  return holders;
}

}  // namespace

std::optional<std::vector<HoldingProcess>> LockHolders(const FileStatus& file) {
  // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234567 0 EOF"; a waiting lock's line has "->". The
  // system gives the list a piece at a time, and one that changes meanwhile may lose a line
  // between two pieces: a list without the lock is read again a few times.
  std::vector<HoldingProcess> holders;
  for (int attempt = 0; attempt < 5 && holders.empty(); ++attempt) holders = HoldersIn(LocksText(), file);
  return holders;
}

std::vector<HoldingProcess> ProcessesWithFileOpen(const FileStatus& file, bool forWriting, bool* unseen) {
  std::set<std::uint64_t> ids;
  const auto self = static_cast<std::uint64_t>(::getpid());
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return {};
  while (const dirent* process = ::readdir(proc)) {
    std::uint64_t id = 0;
    if (!ReadWhole(process->d_name, id) || id == self) continue;
    const std::string fds = "/proc/" + std::string(process->d_name) + "/fd";
    DIR* open = ::opendir(fds.c_str());
    if (open == nullptr) {
      if (errno == EACCES && unseen != nullptr) *unseen = true;
      continue;  // gone, or not this user's to look into
    }
    while (const dirent* fd = ::readdir(open)) {
      struct stat st {};
      if (fd->d_name[0] == '.' || ::fstatat(::dirfd(open), fd->d_name, &st, 0) != 0) continue;
      if (IsFile(st, file) && (!forWriting || OpenForWriting(id, fd->d_name))) {
        ids.insert(id);
        break;
      }
    }
    ::closedir(open);
  }
  ::closedir(proc);
  return Named(ids);
}

}  // namespace du
