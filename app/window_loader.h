// The program's windows on the desktop: on Linux those of the window module, loaded once and
// only when a window is to be shown (app/window_module.h); on Windows the system's own
// (app/window_progress.h, app/window_failure.h).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "records/progress.h"

struct DuWindowModule;

namespace du {

class DesktopWindows {
 public:
  // The windows, when this program may show them here; nothing otherwise (on Linux: no X
  // display, or no window module that can be trusted, see app/window_loader.cpp).
  static std::optional<DesktopWindows> Find();

  // The progress window; nullptr when the desktop cannot be reached.
  std::unique_ptr<Progress> OpenProgress() const;
  // The failure window (app/window_failure.h): `message` shown, made safe for display here.
  void ShowFailure(std::string_view message) const;

 private:
  explicit DesktopWindows(const DuWindowModule* module) : module_(module) {}
  const DuWindowModule* module_;  // Linux: the module's table; Windows: none
};

}  // namespace du
