/*
 * Builds the translated line that tells how one dossier's update ended, along with the one-decimal
 * number text used in it.
 */
#include "app/outcome_line.h"

#include <cmath>

#include "base/messages.h"

namespace du {

// Rounds to whole tenths first, so the carry reaches the integer part: 9.96 becomes 100 tenths and
// gives 10.0. Negative input gives 0.0.
std::string SecondsText(double seconds) {
  const auto tenths = static_cast<long long>(std::llround(std::max(seconds, 0.0) * 10));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string OutcomeLine(const std::string& code, const RunReport& report, double seconds) {
  // Three outcomes return their own sentence here; only an update goes on to the counts below.
  switch (report.outcome) {
    case RunOutcome::kAlreadyCurrent:
      return Substitute(Tr("{1}: already at version {2}, nothing to do"), {code, std::to_string(report.versionBefore)});
    case RunOutcome::kCreated:
      return Substitute(Tr("{1}: no header found, created a new dossier at version {2}"),
                        {code, std::to_string(report.versionAfter)});
    case RunOutcome::kFinished:
      return Substitute(Tr("{1}: finished an interrupted update"), {code});
    case RunOutcome::kUpdated:
      break;
  }
  const auto converted = static_cast<unsigned long>(report.counts.filesConverted);
  const auto removed = static_cast<unsigned long>(report.counts.filesRemoved);
  // Each count picks its own plural form, so both phrases are completed before they enter the
  // sentence.
  return Substitute(Tr("{1}: updated from version {2} to {3}, {4}, {5}, {6} s"),
                    {code, std::to_string(report.versionBefore), std::to_string(report.versionAfter),
                     Substitute(TrPlural("{1} file converted", "{1} files converted", converted), {std::to_string(converted)}),
                     Substitute(TrPlural("{1} removed", "{1} removed", removed), {std::to_string(removed)}),
                     SecondsText(seconds)});
}

}  // namespace du
