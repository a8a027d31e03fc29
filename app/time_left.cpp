#include "app/time_left.h"

#include <algorithm>

namespace du {
namespace {

// Before this long, and this share of the work, the time left is a guess.
constexpr double kSteadyAfterSeconds = 5.0;
constexpr double kSteadyAfterShare = 0.05;
// An estimate more than this many times the one before it is a jump, not a trend.
constexpr double kMostGrowth = 1.5;

}  // namespace

std::optional<double> SecondsLeft(double elapsedSeconds, double fractionDone) {
  if (!(fractionDone > 0)) return std::nullopt;
  return std::max(elapsedSeconds, 0.0) * (1 - std::min(fractionDone, 1.0)) / fractionDone;
}

bool SteadyEstimate(double elapsedSeconds, double fractionDone, double estimate, std::optional<double> previous) {
  if (elapsedSeconds < kSteadyAfterSeconds || fractionDone < kSteadyAfterShare) return false;
  return !previous || estimate <= *previous * kMostGrowth;
}

}  // namespace du
