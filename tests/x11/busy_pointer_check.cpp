// busy-pointer-check: shows the progress window on the display named by DISPLAY, puts the
// mouse pointer over it and checks the pointer shape through the busy and idle calls a
// conversion makes, nested as when one busy conversion calls another. Also makes those calls
// on a window that was never shown. Exit status 0 when every check holds.
#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <string>

#include "app/window_progress.h"

namespace {

int failures = 0;

void Check(bool holds, const char* what) {
  std::printf("%s: %s\n", holds ? "ok" : "FAILED", what);
  if (!holds) ++failures;
}

// The serial number of the pointer's current shape; each shape has its own.
unsigned long PointerShape() {
  Fl::flush();
  XFixesCursorImage* image = XFixesGetCursorImage(fl_display);
  const unsigned long serial = image->cursor_serial;
  std::printf("pointer shape %lu '%s'\n", serial, image->name != nullptr ? image->name : "");
  XFree(image);
  return serial;
}

}  // namespace

int main() {
  {
    // Busy and idle before the window is shown, and with nothing shown at all.
    const auto hidden = du::WindowProgress::Open();
    if (!hidden) {
      std::printf("FAILED: no display\n");
      return 1;
    }
    hidden->SetBusy(true);
    hidden->SetBusy(false);
    hidden->BetweenFiles();
    // Getting here is the check: the calls neither crash nor touch a window that does not exist.
    Check(true, "busy and idle on a window that is not shown");
  }

  const auto progress = du::WindowProgress::Open();
  progress->ShowText("Mise \xC3\xA0 jour des fichiers vers les versions 17.1 ...");
  Window window = 0;
  for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
    if (w->shown() && std::string(w->label()) == "dossier-update") window = fl_xid(w);
  }
  Check(window != 0, "the window is shown");
  if (window == 0) return 1;
  XWarpPointer(fl_display, None, window, 0, 0, 0, 0, 100, 8);
  progress->BetweenFiles();

  const unsigned long before = PointerShape();
  progress->SetBusy(true);
  const unsigned long busy = PointerShape();
  Check(busy != before, "the pointer changes when a conversion marks itself busy");
  progress->SetBusy(true);
  progress->SetBusy(false);
  Check(PointerShape() == busy, "it stays busy while the outer conversion still runs");
  progress->SetBusy(false);
  const unsigned long idle = PointerShape();
  Check(idle != busy, "the default pointer comes back after it");
  progress->SetBusy(false);
  Check(PointerShape() == idle, "an idle call too many changes nothing");
  return failures == 0 ? 0 : 1;
}
