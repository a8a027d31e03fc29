#include "app/window_module.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>


namespace du {
namespace {

constexpr const char* kTitle = "dossier-update";
constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Fontsize kFontSize = 12;
constexpr int kMargin = 12;
constexpr int kLongestLine = 480;  // pixels; a longer message wraps
constexpr int kShortestWidth = 240;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 25;

// A label shows "@" as the start of a symbol, "@@" as itself.
std::string LabelText(std::string_view message) {
  std::string text;
  for (const char c : message) {
    text += c;
    if (c == '@') text += '@';
  }
  return text;
}

void CloseWindow(Fl_Widget* widget, void*) { widget->window()->hide(); }

}  // namespace

void ShowFailureText(std::string_view message, std::string_view close) {
  const std::string safe(message);
  const std::string text = LabelText(safe);
  // The message's size once wrapped to the longest line.
  fl_font(kFont, kFontSize);
  int textWidth = kLongestLine;
  int textHeight = 0;
  fl_measure(text.c_str(), textWidth, textHeight, 1);
  textWidth = std::min(textWidth, kLongestLine);
  const int width = std::max(textWidth, kShortestWidth) + 2 * kMargin;
  const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;

  Fl_Window window(width, height, kTitle);
  Fl_Box label(kMargin, kMargin, width - 2 * kMargin, textHeight);
  label.copy_label(text.c_str());
  label.labelfont(kFont);
  label.labelsize(kFontSize);
  label.align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | FL_ALIGN_WRAP);
  const std::string closeLabel(close);
  Fl_Return_Button button(width - kMargin - kButtonWidth, height - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
  button.copy_label(closeLabel.c_str());
  button.callback(CloseWindow);
  window.end();
  // The window's icon name is the message itself: a desktop that lists windows by it, or a
  // screen reader, tells why the update stopped.
  window.label(kTitle, safe.c_str());
  window.position((Fl::w() - width) / 2, (Fl::h() - height) / 2);
  window.set_modal();
  window.show();
  while (window.shown()) Fl::wait();
}

}  // namespace du
