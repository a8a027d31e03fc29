// The time a batch still needs, as its progress bar shows it: only once the estimate is steady.
#pragma once

#include <optional>

namespace du {

// The seconds a batch still needs, estimated from the share of its work done so far
// (`fractionDone`, 0 to 1) in `elapsedSeconds`; nothing before any work is done.
std::optional<double> SecondsLeft(double elapsedSeconds, double fractionDone);

// Whether `estimate` (from SecondsLeft) is steady enough to be shown: the batch has run for a
// few seconds and done some share of its work, and the estimate is not more than half as large
// again as `previous`, the one made when the progress was last drawn (a jump up says that the
// work done so far tells little about the work left).
bool SteadyEstimate(double elapsedSeconds, double fractionDone, double estimate, std::optional<double> previous);

}  // namespace du
