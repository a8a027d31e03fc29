// The progress display on the desktop: the small window `affichage` with its one label,
// `Label1`, and the busy mouse pointer over it.
//
// The window shows the progress text before the header is opened and stays up until the
// run ends. It handles no input: closing it does not stop the update. Between two file
// conversions (never inside one) it processes its pending events, so that it repaints when
// uncovered and the desktop does not take it for a hung program.
//
// Test hook: the environment variable DOSSIER_UPDATE_HOLD_WINDOW_MS (a whole number of
// milliseconds, at most 60000) keeps the window on screen that long after the run, still
// repainting, so that a test can take a screenshot. Nothing else reads it.
#pragma once

#include <memory>
#include <string_view>

#include "records/progress.h"

namespace du {

class WindowProgress final : public Progress {
 public:
  // The window when the desktop's display can be reached (DISPLAY is set and the connection
  // opens); nullptr otherwise. Nothing is shown before the first ShowText.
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
