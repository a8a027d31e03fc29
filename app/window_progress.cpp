#include "app/window_progress.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/window_hold.h"
#include "app/window_layout.h"

namespace du {
namespace {

using Clock = std::chrono::steady_clock;

using namespace window_layout;
// A bold sans-serif of 8.25 points is 11 pixels high at 96 dots per inch.
constexpr Fl_Font kLabelFont = FL_HELVETICA_BOLD;
constexpr Fl_Fontsize kLabelSize = 11;

constexpr const char* kTitle = "dossier-update";
// How long the first display waits for the window to be painted. A desktop that never maps
// it (a window manager that is hung, say) must not stop the update.
constexpr auto kPaintWait = std::chrono::seconds(2);
// How often the waits look at the clock again.
constexpr double kWaitStepSeconds = 0.05;


// The progress window; it remembers that it has been painted at least once.
class Affichage final : public Fl_Window {
 public:
  Affichage() : Fl_Window(kClientWidth, kClientHeight, kTitle) {}
  bool Painted() const { return painted_; }

 protected:
  void draw() override {
    Fl_Window::draw();
    painted_ = true;
  }

 private:
  bool painted_ = false;
};

// The close button and the Escape key end the window of a plain program; here the update
// goes on, so the window stays.
void KeepWindowOpen(Fl_Widget*, void*) {}

// Processes events until `done` holds or the time is up.
template <typename Done>
void WaitUntil(Clock::time_point deadline, Done done) {
  while (!done()) {
    const auto left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0) break;
    Fl::wait(std::min(left, kWaitStepSeconds));
  }
}

}  // namespace

struct WindowProgress::Window {
  Window() {
    // The widgets created between the window's constructor and end() belong to the window.
    Label1 = new Fl_Box(kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight);
    affichage.end();
    Label1->box(FL_NO_BOX);
    Label1->labelfont(kLabelFont);
    Label1->labelsize(kLabelSize);
    Label1->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_CLIP);
    affichage.callback(KeepWindowOpen);
    affichage.position((Fl::w() - kClientWidth) / 2, (Fl::h() - kClientHeight) / 2);
  }

  Affichage affichage;
  Fl_Box* Label1 = nullptr;  // owned by affichage
  int busyConversions = 0;
};

std::unique_ptr<WindowProgress> WindowProgress::Open() {
  // FLTK ends the process when it cannot reach the display, so the connection is made here,
  // where a refusal only means "no window". It is made once per process.
  if (fl_display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return nullptr;
    Display* display = XOpenDisplay(name);
    if (display == nullptr) return nullptr;
    fl_open_display(display);
  }
  return std::unique_ptr<WindowProgress>(new WindowProgress(std::make_unique<Window>()));
}

WindowProgress::WindowProgress(std::unique_ptr<Window> window) : window_(std::move(window)) {}

WindowProgress::~WindowProgress() {
  const auto hold = WindowHoldTime();
  if (hold.count() > 0 && window_->affichage.shown()) {
    WaitUntil(Clock::now() + hold, [] { return false; });
  }
  window_->affichage.hide();
  Fl::flush();
}

void WindowProgress::ShowText(std::string_view text) {
  window_->Label1->copy_label(std::string(text).c_str());
  if (!window_->affichage.shown()) {
    window_->affichage.show();
    WaitUntil(Clock::now() + kPaintWait, [this] { return window_->affichage.Painted(); });
  } else {
    window_->affichage.redraw();
  }
  Fl::flush();
}

void WindowProgress::SetBusy(bool busy) {
  int& count = window_->busyConversions;
  count = busy ? count + 1 : std::max(0, count - 1);
  window_->affichage.cursor(count > 0 ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
  Fl::flush();
}

void WindowProgress::BetweenFiles() { Fl::check(); }

}  // namespace du
