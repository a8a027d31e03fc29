// The progress display without a window: the progress text goes to standard error.
#pragma once

#include <iostream>

#include "records/progress.h"

namespace du {

class TerminalProgress final : public Progress {
 public:
  void ShowText(std::string_view text) override { std::cerr << text << '\n' << std::flush; }
  void SetBusy(bool) override {}
};

}  // namespace du
