// The test hook of the progress window, the same on every desktop: the environment variable
// DOSSIER_UPDATE_HOLD_WINDOW_MS (a whole number of milliseconds, at most 60000) keeps the
// window on screen that long after the run, still repainting, so that a test can take a
// screenshot. Nothing else reads it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace du {

// The hook's time, 0 when the variable is unset or not a whole number.
inline std::chrono::milliseconds WindowHoldTime() {
  constexpr long kLongestHoldMs = 60000;
  const char* text = std::getenv("DOSSIER_UPDATE_HOLD_WINDOW_MS");
  if (text == nullptr || *text == '\0') return std::chrono::milliseconds(0);
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value <= 0) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(std::min(value, kLongestHoldMs));
}

}  // namespace du
