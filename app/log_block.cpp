/*
 * Turns the result of one dossier into a block of `key: value` text and appends it to the run's
 * log. LogBlock serves updates and RestoreLogBlock serves restores; both build their lines through
 * Line and end with an empty line that parts one block from the next. LoggingObserver stands
 * between the batch and its display: it forwards each event, then records the end of a dossier. It
 * holds references to the dossier list, display and log, so these must outlive it.
 */
#include "app/log_block.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>

#include "app/batch_output.h"
#include "app/outcome_line.h"
#include "base/local_time.h"
#include "base/terminal_text.h"
#include "run/migration.h"

namespace du {
namespace {

std::string Line(std::string_view key, std::string_view value) {
  return std::string(key) + ": " + TerminalSafe(value) + "\n";
}

}  // namespace

std::string LogBlock(const std::string& endedAt, const BatchDossier& dossier, const BatchResult& result) {
  const RunReport& report = result.run.report;
  // A failed dossier has no version after it, and one not started nothing but its name.
  const bool failed = result.error.has_value() || result.notStarted;
  // versionSeen can be empty, which becomes "-" below; the report's versionBefore is a plain
  // number and cannot say that nothing was read.
  const std::optional<std::int16_t> before = failed ? result.run.versionSeen : std::optional(report.versionBefore);
  std::array<char, 32> seconds{};
  std::snprintf(seconds.data(), seconds.size(), "%.3f", result.run.seconds);

  std::string block = Line("time", endedAt);
  block += Line("program_version", kProgramVersion);
  block += Line("folder", dossier.location.folder);
  block += Line("version_before", before ? std::to_string(*before) : "-");
  block += Line("version_after", failed ? "-" : std::to_string(report.versionAfter));
  block += Line("outcome", OutcomeName(result));
  const std::vector<FileNote> none;
  const std::vector<FileNote>& warnings = failed ? none : report.warnings;
  block += Line("warnings", std::to_string(warnings.size()));
  for (const FileNote& warning : warnings) block += Line("warning", WarningText(warning));
  block += Line("backup", result.run.backupFolder.value_or("-"));
  block += Line("error", result.error.value_or("-"));
  // A failed dossier still tells its time, say "0.412"; only one not started gets "-".
  block += Line("seconds", result.notStarted ? "-" : seconds.data());
  return block + "\n";
}

// `error` decides the outcome, and a failure writes "-" for `replaced` even when a folder was
// passed.
std::string RestoreLogBlock(const std::string& endedAt, const std::string& folder, const std::string& backup,
                            const std::optional<std::string>& replaced, const std::optional<std::string>& error) {
  std::string block = Line("time", endedAt);
  block += Line("program_version", kProgramVersion);
  block += Line("folder", folder);
  block += Line("outcome", error ? "failed" : "restored");
  block += Line("backup", backup);
  block += Line("replaced", error ? "-" : replaced.value_or("-"));
  block += Line("error", error.value_or("-"));
  return block + "\n";
}

LoggingObserver::LoggingObserver(const std::vector<BatchDossier>& dossiers, BatchObserver& display, RunLog& log)
    : dossiers_(dossiers), display_(display), log_(log) {}

void LoggingObserver::Started(std::size_t index) { display_.Started(index); }

// The display comes first, so it has been told of the end before the log is tried.
void LoggingObserver::Finished(std::size_t index, const BatchResult& result) {
  display_.Finished(index, result);
  Record(index, result);
}

void LoggingObserver::Record(std::size_t index, const BatchResult& result) {
  if (failure_) return;
  // Building the block is inside the try too, so an exception from either step ends up in failure_
  // and does not reach the batch.
  try {
    log_.Append(LogBlock(LocalTimeText(std::chrono::system_clock::now()), dossiers_[index], result));
  } catch (const std::exception& error) {
    failure_ = error.what();
  }
}

}  // namespace du
