#include "app/window_loader.h"

#ifdef _WIN32

#include "app/window_progress.h"

namespace du {

std::unique_ptr<Progress> OpenProgressWindow() { return WindowProgress::Open(); }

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

#include "app/window_failure.h"
#include "app/window_module.h"
#include "base/messages.h"
#include "base/terminal_text.h"

namespace du {
namespace {

constexpr std::string_view kModuleName = "dossier-update-window.so";

// The module at `path`, when it is a regular file that no one but its owner may change and
// that owner is root or this process's user: the program, which root may run, never loads
// code that another user could have put there. It is loaded from the very file checked,
// through its descriptor.
const DuWindowModule* ModuleAt(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 022) == 0 &&
                       (st.st_uid == 0 || st.st_uid == ::geteuid());
  void* handle = trusted ? ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  ::close(fd);
  if (handle == nullptr) return nullptr;
  const auto table = reinterpret_cast<const DuWindowModule* (*)()>(::dlsym(handle, "du_window_module"));
  const DuWindowModule* module = table != nullptr ? table() : nullptr;
  return module != nullptr && module->version == kWindowModuleVersion ? module : nullptr;
}

// The module beside the program (a build folder), else in ../lib/dossier-update/ (where the
// package installs it); nothing when neither can be used.
const DuWindowModule* LoadModule() {
  std::array<char, 4096> self{};
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return nullptr;
  const std::string program(self.data(), static_cast<std::size_t>(length));
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  for (const std::string& path : {folder + std::string(kModuleName), folder + "../lib/dossier-update/" + std::string(kModuleName)}) {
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

std::unique_ptr<Progress> OpenProgressWindow() {
  // The window needs an X display: without one the module is not even loaded.
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return nullptr;
  const DuWindowModule* module = LoadModule();
  if (module == nullptr) return nullptr;
  void* window = module->open();
  if (window == nullptr) return nullptr;
  return std::make_unique<ModuleProgress>(*module, window);
}

void ShowFailureWindow(std::string_view message) {
  const DuWindowModule* module = LoadModule();
  if (module == nullptr) return;
  const std::string safe = TerminalSafe(message);
  const std::string close = Tr("Close");
  module->showFailure(safe.data(), safe.size(), close.data(), close.size());
}

}  // namespace du

#endif
