/*
 * Turns the progress and results of a batch into text: a live bar, outcome lines, a closing
 * summary and two JSON reports. BatchDisplay holds the running state: Started and Finished change
 * its counters and its set of running dossiers, and Draw then derives the times and prints the bar
 * from them. The summary and the reports keep no state and work from their arguments alone.
 * Dossiers and results are matched by index, so both lists must be in the same order. Nothing here
 * locks, so calls to one display must come one at a time, with End last to clear the bar.
 */
#include "app/batch_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/json_text.h"
#include "base/messages.h"
#include "base/utf8.h"
#include "base/terminal_text.h"
#include "app/outcome_line.h"
#include "app/time_left.h"

namespace du {
namespace {

// Rounds to whole seconds before the format is chosen, so 3599.6 becomes 3600 and reads "1:00:00",
// not "59:60". 65 gives "1:05", and a negative time counts as 0.
std::string Duration(double seconds) {
  const auto total = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
  std::array<char, 32> text{};
  if (total >= 3600) {
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text.data(), text.size(), "%lld:%02lld", total / 60, total % 60);
  }
  return text.data();
}

// Borrows the number format of SecondsText: 1572864 bytes give 1.5.
std::string Mebibytes(std::uint64_t bytes) {
  return SecondsText(static_cast<double>(bytes) / (1024.0 * 1024.0));  // one decimal, a point
}

// Cuts a UTF-8 text to at most `width` characters.
std::string CutToWidth(const std::string& text, std::size_t width) {
  std::size_t characters = 0;
  // The position moves by whole characters, so a cut cannot split one. The count is compared
  // before it grows: "abc" at width 2 stops at the third character and gives "ab", while "ab"
  // comes back whole.
  for (std::size_t at = 0; at < text.size(); at += Utf8CharacterLength(text, at)) {
    if (characters++ == width) return text.substr(0, at);
  }
  return text;
}

}  // namespace

// The order of the tests matters: the outcome in the run's report is read only when the dossier
// was started and has no error. BatchSummary compares these very words and the JSON report writes
// them, so a changed word must change there too.
std::string_view OutcomeName(const BatchResult& result) {
  if (result.notStarted) return "not started";
  if (result.error) return result.run.interrupted ? "interrupted" : "failed";
  switch (result.run.report.outcome) {
    case RunOutcome::kUpdated: return "updated";
    case RunOutcome::kAlreadyCurrent: return "current";
    case RunOutcome::kCreated: return "created";
    case RunOutcome::kFinished: return "finished";
  }
  return "failed";
}

// Bytes weigh large dossiers more than small ones. With no bytes at all, 2 of 4 dossiers give 0.5,
// and an empty batch counts as done, which also avoids a division by zero.
double FractionDone(const BatchProgress& p) {
  return p.bytesTotal > 0 ? static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal)
         : p.total > 0    ? static_cast<double>(p.done) / static_cast<double>(p.total)
                          : 1.0;
}

std::string ProgressBarLine(const BatchProgress& p, std::size_t width) {
  constexpr std::size_t kBarWidth = 20;
  const double fraction = FractionDone(p);
  // Rounds down, so the bar is full only at the end: 0.99 * 20 is 19.8 and fills 19 places. The
  // clamp keeps the unsigned subtraction below from wrapping around.
  const auto filled = static_cast<std::size_t>(std::clamp(fraction, 0.0, 1.0) * kBarWidth);
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  line += std::to_string(p.done) + "/" + std::to_string(p.total) + "  ";
  line += Mebibytes(p.bytesDone) + "/" + Mebibytes(p.bytesTotal) + " MiB  ";
  const std::string left = p.secondsLeft ? Duration(*p.secondsLeft) : "?";
  line += Substitute(Tr("{1} elapsed, {2} left"), {Duration(p.elapsedSeconds), left});
  if (!p.inProgress.empty()) {
    line += " ";
    for (const std::string& code : p.inProgress) line += " " + TerminalSafe(code);
  }
  // The codes come last, so they are what a narrow terminal loses first. The line must fit on one
  // row because redrawing erases just the row the cursor is on.
  return CutToWidth(line, width);
}

// Keeps references to the dossiers and both streams, so they must outlive the display. One column
// is left free to keep the cursor from wrapping: width 80 allows 79 characters, and widths below
// 20 are treated as 20. Elapsed time runs from construction.
BatchDisplay::BatchDisplay(const std::vector<BatchDossier>& dossiers, Mode mode, std::ostream& out, std::ostream& error,
                           std::size_t width)
    : dossiers_(dossiers), mode_(mode), out_(out), error_(error), width_(std::max<std::size_t>(width, 20) - 1) {
  progress_.total = dossiers.size();
  for (const BatchDossier& dossier : dossiers) progress_.bytesTotal += dossier.bytes;
  if (mode_ == Mode::kBar) Draw();
}

// The set is ordered by index, so the bar names running dossiers in batch order, whatever order
// they started in.
void BatchDisplay::Started(std::size_t index) {
  running_.insert(index);
  if (mode_ == Mode::kBar) Draw();
}

// The counters move before anything is printed, so the redrawn bar includes this dossier. A failed
// one adds its full bytes too, or the bar could not reach its end.
void BatchDisplay::Finished(std::size_t index, const BatchResult& result) {
  running_.erase(index);
  ++progress_.done;
  progress_.bytesDone += dossiers_[index].bytes;
  switch (mode_) {
    case Mode::kBar:
      if (result.error || !result.run.report.warnings.empty()) {
        // The bar has to go first, or the outcome line would be written behind it on the same row.
        // Draw puts it back below.
        ClearBar();
        out_ << DossierLine(dossiers_[index], result) << '\n' << std::flush;
        ShowProblems(index, result);
      }
      Draw();
      break;
    case Mode::kLines:
      out_ << DossierLine(dossiers_[index], result) << '\n' << std::flush;
      ShowProblems(index, result);
      break;
    case Mode::kQuiet:
      ShowProblems(index, result);
      break;
  }
}

void BatchDisplay::ShowProblems(std::size_t index, const BatchResult& result) {
  // A failure shows its message alone; warnings collected before it are not printed here.
  if (result.error) {
    error_ << FailureLine(dossiers_[index], result) << '\n' << std::flush;
    return;
  }
  for (const std::string& line : WarningLines(dossiers_[index].location.code, result.run.report)) error_ << line << '\n';
  error_ << std::flush;
}

// The bar ends without a line feed, so without this call later output would continue on its row.
void BatchDisplay::End() { ClearBar(); }

void BatchDisplay::Draw() {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  progress_.elapsedSeconds = elapsed.count();
  // The time left is shown only once its estimate is steady.
  const double fraction = FractionDone(progress_);
  const std::optional<double> estimate = SecondsLeft(progress_.elapsedSeconds, fraction);
  // Compares the new estimate with the one from the previous drawing. That one is replaced only
  // afterwards, steady or not; replacing it sooner would compare an estimate with itself.
  progress_.secondsLeft =
      estimate && SteadyEstimate(progress_.elapsedSeconds, fraction, *estimate, lastEstimate_) ? estimate : std::nullopt;
  lastEstimate_ = estimate;
  progress_.inProgress.clear();
  for (const std::size_t index : running_) progress_.inProgress.push_back(dossiers_[index].location.code);
  // Returns to the first column and erases the row, so a shorter line leaves no remains of a
  // longer one.
  out_ << "\r\033[K" << ProgressBarLine(progress_, width_) << std::flush;
  barShown_ = true;
}

void BatchDisplay::ClearBar() {
  // The flag keeps the control sequence out of the output when no bar was drawn, as in the other
  // modes.
  if (barShown_) out_ << "\r\033[K" << std::flush;
  barShown_ = false;
}

std::string DossierLine(const BatchDossier& dossier, const BatchResult& result) {
  if (result.error) {
    return Substitute(result.run.interrupted ? Tr("{1}: interrupted") : Tr("{1}: failed"), {TerminalSafe(dossier.location.code)});
  }
  return OutcomeLine(dossier.location.code, result.run.report, result.run.seconds);
}

std::string FailureLine(const BatchDossier& dossier, const BatchResult& result) {
  return "dossier-update: " + TerminalSafe(dossier.location.code) + ": " + TerminalSafe(result.error.value_or(""));
}

namespace {

// A failure as the summary recalls it: "XYZ: failed: <message>".
std::string SummaryFailureLine(const BatchDossier& dossier, const BatchResult& result) {
  return Substitute(result.run.interrupted ? Tr("{1}: interrupted: {2}") : Tr("{1}: failed: {2}"),
                    {TerminalSafe(dossier.location.code), TerminalSafe(result.error.value_or(""))});
}

}  // namespace

// The total comes from the dossiers and the other counts from the results, so they add up only
// with one result per dossier.
std::string BatchSummary(const std::vector<BatchDossier>& dossiers, const std::vector<BatchResult>& results) {
  std::array<unsigned long, 6> counts{};  // updated, current, created, finished, failed, not started
  std::string notStarted;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The name chooses the slot in the order listed above. A name without its own arm falls into
    // slot 5, so a new outcome needs an arm here.
    const std::string_view name = OutcomeName(results[i]);
    // An interrupted update failed too: the next run finishes it.
    counts[name == "updated" ? 0 : name == "current" ? 1 : name == "created" ? 2 : name == "finished" ? 3
           : name == "failed" || name == "interrupted" ? 4 : 5]++;
    if (results[i].notStarted) notStarted += (notStarted.empty() ? "" : ", ") + TerminalSafe(dossiers[i].location.code);
  }
  const auto total = static_cast<unsigned long>(dossiers.size());
  // Shifted by one against the counts, since the total comes first: numbers[5] is counts[4], the
  // failures.
  const std::string numbers[] = {std::to_string(total),     std::to_string(counts[0]), std::to_string(counts[1]),
                                 std::to_string(counts[2]), std::to_string(counts[3]), std::to_string(counts[4]),
                                 std::to_string(counts[5])};
  // A batch that was stopped counts, and then names, the dossiers it never started.
  std::string text =
      counts[5] == 0
          ? Substitute(TrPlural("{1} dossier: {2} updated, {3} already current, {4} created, {5} finished, {6} failed",
                                "{1} dossiers: {2} updated, {3} already current, {4} created, {5} finished, {6} failed", total),
                       {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]})
          : Substitute(TrPlural("{1} dossier: {2} updated, {3} already current, {4} created, {5} finished, {6} failed, {7} not started",
                                "{1} dossiers: {2} updated, {3} already current, {4} created, {5} finished, {6} failed, {7} not started",
                                total),
                       {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], numbers[6]});
  text += '\n';
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (results[i].error) text += "  " + SummaryFailureLine(dossiers[i], results[i]) + '\n';
  }
  if (!notStarted.empty()) text += "  " + Substitute(Tr("not started: {1}"), {notStarted}) + '\n';
  std::string warned;
  unsigned long withWarnings = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // A failed dossier is already listed with its message, so its warnings are not counted again.
    if (results[i].error || results[i].run.report.warnings.empty()) continue;
    warned += (warned.empty() ? "" : ", ") + TerminalSafe(dossiers[i].location.code);
    ++withWarnings;
  }
  if (withWarnings > 0) {
    text += Substitute(TrPlural("{1} dossier with warnings: {2}", "{1} dossiers with warnings: {2}", withWarnings),
                       {std::to_string(withWarnings), warned}) +
            '\n';
  }
  return text;
}

std::string BatchReportJson(const ReportHeading& heading, const std::vector<BatchDossier>& dossiers,
                            const std::vector<BatchResult>& results) {
  std::string json = "{\"started\": " + JsonString(heading.started) +
                     ", \"program_version\": " + JsonString(heading.programVersion) + ", \"dossiers\": [";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const BatchResult& result = results[i];
    const RunReport& report = result.run.report;
    // A failed dossier has no figures, and one not started nothing at all.
    const bool none = result.error || result.notStarted;
    // Writes null where there is no figure, so that a reader can tell it from a real 0.
    const auto number = [&](auto value) { return none ? std::string("null") : std::to_string(value); };
    std::array<char, 32> seconds{};
    std::snprintf(seconds.data(), seconds.size(), "%.3f", result.run.seconds);
    json += i == 0 ? "\n" : ",\n";
    json += "  {\"code\": " + JsonString(dossiers[i].location.code);
    json += ", \"folder\": " + JsonString(dossiers[i].location.folder);
    json += ", \"outcome\": \"" + std::string(OutcomeName(result)) + "\"";
    // After a failure this is the version the run had seen, if it got that far.
    json += ", \"version_before\": " +
            (none ? (result.run.versionSeen ? std::to_string(*result.run.versionSeen) : "null")
                          : std::to_string(report.versionBefore));
    json += ", \"version_after\": " + number(report.versionAfter);
    json += ", \"files_converted\": " + number(report.counts.filesConverted);
    json += ", \"bytes_written\": " + number(report.counts.bytesWritten);
    json += ", \"seconds\": " + std::string(result.notStarted ? "null" : seconds.data());
    // Not tied to success: a failed run that has a backup folder still reports it.
    json += ", \"backup\": " + (result.run.backupFolder ? JsonString(*result.run.backupFolder) : std::string("null"));
    json += ", \"error\": " + (result.error ? JsonString(*result.error) : std::string("null"));
    json += ", \"warnings\": [";
    for (std::size_t k = 0; k < report.warnings.size(); ++k) {
      json += (k > 0 ? ", " : "") + std::string("{\"file\": ") + JsonString(report.warnings[k].file) +
              ", \"message\": " + JsonString(report.warnings[k].message) + "}";
    }
    json += "]}";
  }
  return json + (results.empty() ? "]}\n" : "\n]}\n");
}

// What was replaced is written as null for a failed dossier, even if the entry holds a value.
std::string RestoreReportJson(const ReportHeading& heading, const std::vector<RestoredDossier>& dossiers) {
  const auto text = [](const std::optional<std::string>& value) { return value ? JsonString(*value) : std::string("null"); };
  std::string json = "{\"started\": " + JsonString(heading.started) + ", \"program_version\": " + JsonString(heading.programVersion) +
                     ", \"dossiers\": [";
  for (std::size_t i = 0; i < dossiers.size(); ++i) {
    const RestoredDossier& d = dossiers[i];
    json += std::string(i == 0 ? "\n  " : ",\n  ") + "{\"code\": " + JsonString(d.backup.code) +
            ", \"folder\": " + JsonString(d.backup.dossierFolder) + ", \"outcome\": \"" + (d.error ? "failed" : "restored") +
            "\", \"backup\": " + JsonString(d.backup.backupFolder) + ", \"replaced\": " + text(d.error ? std::nullopt : d.replaced) +
            ", \"error\": " + text(d.error) + "}";
  }
  return json + (dossiers.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace du
