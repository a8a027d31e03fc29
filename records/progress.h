// What a person watching the update sees: one line of text and the mouse pointer.
// The conversions only ever talk to this interface; the executable decides whether it is
// a window or the terminal.
#pragma once

#include <string_view>

namespace du {

class Progress {
 public:
  virtual ~Progress() = default;
  // Shows the progress text (UTF-8) at once.
  virtual void ShowText(std::string_view text) = 0;
  // The busy pointer while a conversion works, the default pointer after it.
  virtual void SetBusy(bool busy) = 0;
  // Called between two file conversions, never inside one: a window may process its
  // pending events here.
  virtual void BetweenFiles() {}
};

// Shows the busy pointer for the lifetime of the object.
class BusyPointer {
 public:
  explicit BusyPointer(Progress& progress) : progress_(progress) { progress_.SetBusy(true); }
  ~BusyPointer() { progress_.SetBusy(false); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

 private:
  Progress& progress_;
};

// A progress display that shows nothing: for tests and tools.
class SilentProgress final : public Progress {
 public:
  void ShowText(std::string_view) override {}
  void SetBusy(bool) override {}
};

}  // namespace du
