// The failure window: when the progress window was on the desktop, a failure's one-line
// message is shown there too, in a small window titled with the program's name and one
// button that closes it, so that a person who started the update from the desktop
// application, without a terminal, learns why it stopped. FLTK's on Linux
// (window_failure.cpp), the system's message box on Windows (window_failure_win32.cpp).
#pragma once

#include <string_view>

namespace du {

// Shows `message` (UTF-8; made safe for display here) and returns once the window is closed,
// by its button, the Return or Escape key, or the desktop's close request. Called only once
// the progress window could be opened, so the desktop is reachable.
void ShowFailureWindow(std::string_view message);

}  // namespace du
