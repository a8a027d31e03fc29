#include "app/window_loader.h"

#ifdef _WIN32

#include "app/window_failure.h"
#include "app/window_progress.h"

namespace du {

std::optional<DesktopWindows> DesktopWindows::Find() { return DesktopWindows(nullptr); }

std::unique_ptr<Progress> DesktopWindows::OpenProgress() const { return WindowProgress::Open(); }

void DesktopWindows::ShowFailure(std::string_view message) const { ShowFailureWindow(message); }

}  // namespace du

#else

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_module.h"
#include "base/messages.h"
#include "base/terminal_text.h"

namespace du {
namespace {

constexpr std::string_view kModuleName = "dossier-update-window.so";

// Whether an entry on the way to the module is one that no other user can change: owned by
// root or by this process's user, and writable by no one else; a folder that others may
// write in is accepted only when it is sticky (as /tmp), where no one else may rename or
// remove the entries that root or this user own, which is all the walk goes through.
bool Trusted(const struct stat& st, bool folder) {
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 022) == 0) return true;
  return folder && (st.st_mode & S_ISVTX) != 0;
}

// The module at `path` (absolute, without links: the program's own path as the system
// knows it): each folder from the root down opened in turn by its name inside the one above,
// never following a link, and trusted; then the module itself, opened without waiting (a
// FIFO or a device is never waited on) and without following a link, a regular file that
// no one but root or this user may change. It is loaded from the very file checked, through
// its descriptor. Nothing when any step fails: the program then shows no window.
const DuWindowModule* ModuleAt(const std::string& path) {
  if (path.empty() || path.front() != '/') return nullptr;
  std::vector<std::string> parts;
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.empty()) return nullptr;
  int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (folder < 0 || ::fstat(folder, &st) != 0 || !Trusted(st, true)) {
    if (folder >= 0) ::close(folder);
    return nullptr;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = parts[i] == ".." ? -1 : ::openat(folder, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folder);
    folder = next;
    if (folder < 0 || ::fstat(folder, &st) != 0 || !Trusted(st, true)) {
      if (folder >= 0) ::close(folder);
      return nullptr;
    }
  }
  const int fd = ::openat(folder, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(folder);
  if (fd < 0) return nullptr;
  const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Trusted(st, false);
  void* handle = trusted ? ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  ::close(fd);
  if (handle == nullptr) return nullptr;
  const auto table = reinterpret_cast<const DuWindowModule* (*)()>(::dlsym(handle, "du_window_module"));
  const DuWindowModule* module = table != nullptr ? table() : nullptr;
  return module != nullptr && module->version == kWindowModuleVersion ? module : nullptr;
}

// The module beside the program (a build folder), else in ../lib/dossier-update/ from the
// program's folder (where the package installs it); nothing when neither can be used.
const DuWindowModule* LoadModule() {
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return nullptr;
  const std::string program(self.data(), static_cast<std::size_t>(length));
  const std::string folder = program.substr(0, program.rfind('/'));  // the program's folder, no final "/"
  const std::string above = folder.substr(0, folder.rfind('/'));
  for (const std::string& path : {folder + "/" + std::string(kModuleName),
                                  above + "/lib/dossier-update/" + std::string(kModuleName)}) {
    if (const DuWindowModule* module = ModuleAt(path)) return module;
  }
  return nullptr;
}

class ModuleProgress final : public Progress {
 public:
  ModuleProgress(const DuWindowModule& module, void* window) : module_(module), window_(window) {}
  ~ModuleProgress() override { module_.close(window_); }
  ModuleProgress(const ModuleProgress&) = delete;
  ModuleProgress& operator=(const ModuleProgress&) = delete;

  void ShowText(std::string_view text) override { module_.showText(window_, text.data(), text.size()); }
  void SetBusy(bool busy) override { module_.setBusy(window_, busy ? 1 : 0); }
  void BetweenFiles() override { module_.betweenFiles(window_); }

 private:
  const DuWindowModule& module_;
  void* window_;
};

}  // namespace

std::optional<DesktopWindows> DesktopWindows::Find() {
  // The windows need an X display: without one the module is not even looked for.
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return std::nullopt;
  const DuWindowModule* module = LoadModule();
  if (module == nullptr) return std::nullopt;
  return DesktopWindows(module);
}

std::unique_ptr<Progress> DesktopWindows::OpenProgress() const {
  void* window = module_->open();
  if (window == nullptr) return nullptr;
  return std::make_unique<ModuleProgress>(*module_, window);
}

void DesktopWindows::ShowFailure(std::string_view message) const {
  const std::string safe = TerminalSafe(message);
  const std::string close = Tr("Close");
  module_->showFailure(safe.data(), safe.size(), close.data(), close.size());
}

}  // namespace du

#endif
