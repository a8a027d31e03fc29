// The window module's table: the progress and failure windows of FLTK behind plain functions.
#include "app/window_module.h"

#include <string_view>

#include "app/window_progress.h"

namespace {

void* Open() {
  try {
    return du::WindowProgress::Open().release();
  } catch (...) {
    return nullptr;
  }
}

du::WindowProgress& Of(void* window) { return *static_cast<du::WindowProgress*>(window); }

void Close(void* window) { delete static_cast<du::WindowProgress*>(window); }

void ShowText(void* window, const char* text, std::size_t length) {
  try {
    Of(window).ShowText(std::string_view(text, length));
  } catch (...) {
    // The progress text is a courtesy: the run goes on without it.
  }
}

void SetBusy(void* window, int busy) {
  try {
    Of(window).SetBusy(busy != 0);
  } catch (...) {
  }
}

void BetweenFiles(void* window) {
  try {
    Of(window).BetweenFiles();
  } catch (...) {
  }
}

void ShowFailure(const char* message, std::size_t messageLength, const char* close, std::size_t closeLength) {
  try {
    du::ShowFailureText(std::string_view(message, messageLength), std::string_view(close, closeLength));
  } catch (...) {
    // The message is on standard error already.
  }
}

constexpr DuWindowModule kModule{du::kWindowModuleVersion, Open, Close, ShowText, SetBusy, BetweenFiles, ShowFailure};

}  // namespace

extern "C" __attribute__((visibility("default"))) const DuWindowModule* du_window_module() { return &kModule; }
