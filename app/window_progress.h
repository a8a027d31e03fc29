// The progress display on the desktop: the small window `affichage` with its one label,
// `Label1`, and the busy mouse pointer over it.
//
// The window shows the progress text before the header is opened and stays up until the
// run ends. It handles no input: closing it does not stop the update. Between two file
// conversions (never inside one) it processes its pending events, so that it repaints when
// uncovered and the desktop does not take it for a hung program.
//
// The window is FLTK's on Linux (window_progress.cpp) and the system's own on Windows
// (window_progress_win32.cpp); both keep the test hook of window_hold.h.
#pragma once

#include <memory>
#include <string_view>

#include "records/progress.h"

namespace du {

class WindowProgress final : public Progress {
 public:
  // The window when the desktop can be reached (on Linux: DISPLAY is set and the connection
  // opens; on Windows: the window can be created); nullptr otherwise. Nothing is shown before the first ShowText.
  static std::unique_ptr<WindowProgress> Open();

  ~WindowProgress() override;
  WindowProgress(const WindowProgress&) = delete;
  WindowProgress& operator=(const WindowProgress&) = delete;

  // Sets the label's text; the first call shows the window and returns once it is painted.
  void ShowText(std::string_view text) override;
  // The wait pointer over the window while at least one busy conversion runs.
  void SetBusy(bool busy) override;
  // Repaints and answers the desktop: pending events only, it never waits.
  void BetweenFiles() override;

 private:
  struct Window;
  explicit WindowProgress(std::unique_ptr<Window> window);
  std::unique_ptr<Window> window_;
};

}  // namespace du
