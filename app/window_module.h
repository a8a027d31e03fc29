// The boundary between dossier-update and its window module on Linux, dossier-update-window.so,
// which alone links FLTK and the X11 libraries: a run that shows no window never loads them,
// and starts in a fraction of the time (the dynamic loader then maps and relocates a handful
// of libraries instead of some thirty).
//
// The module hands out one table of plain functions; nothing thrown crosses it, and every
// text crosses it as UTF-8 bytes with their length, already translated and made safe for
// display by the program.
#pragma once

#include <cstddef>
#include <string_view>

extern "C" {

struct DuWindowModule {
  int version;  // kWindowModuleVersion of the module's build
  // The progress window (app/window_progress.h), or null when the desktop cannot be reached.
  void* (*open)();
  void (*close)(void* window);
  void (*showText)(void* window, const char* text, std::size_t length);
  void (*setBusy)(void* window, int busy);
  void (*betweenFiles)(void* window);
  // The failure window (app/window_failure.h): `message` shown, one button labelled `close`.
  void (*showFailure)(const char* message, std::size_t messageLength, const char* close, std::size_t closeLength);
};

// The module's one exported symbol.
const DuWindowModule* du_window_module();
}

namespace du {

// Changes whenever the table above does: a module of another build is not used.
inline constexpr int kWindowModuleVersion = 1;

// The failure window of the module (app/window_failure.cpp): `message` as it is to be
// shown, `close` the button's label.
void ShowFailureText(std::string_view message, std::string_view close);

}  // namespace du
