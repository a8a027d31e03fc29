// What a batch shows while it works and when it ends: a progress bar on a terminal, one line
// per dossier elsewhere, the summary, and the JSON report.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "run/batch.h"
#include "run/report_backups.h"

namespace du {

// The one line of the progress bar, at most `width` characters: dossiers done and total,
// bytes, elapsed and remaining time ("?" until its estimate is steady), and the dossiers in
// progress.
struct BatchProgress {
  std::size_t done = 0;
  std::size_t total = 0;
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;
  double elapsedSeconds = 0;
  std::optional<double> secondsLeft;  // nothing until the estimate is steady
  std::vector<std::string> inProgress;
};
std::string ProgressBarLine(const BatchProgress& progress, std::size_t width);

// The share of the batch's work done, 0 to 1: by bytes, or by dossiers when they hold none.
double FractionDone(const BatchProgress& progress);

class BatchDisplay final : public BatchObserver {
 public:
  enum class Mode {
    kBar,    // a terminal: the bar, redrawn in place, and the outcome lines of failures and of
             // dossiers with warnings above it as they happen
    kLines,  // elsewhere: one outcome line per dossier as it ends
    kQuiet,  // no outcome line
    // In every mode, each failure's message and each warning go to the error stream.
  };
  BatchDisplay(const std::vector<BatchDossier>& dossiers, Mode mode, std::ostream& out, std::ostream& error,
               std::size_t width = 80);
  void Started(std::size_t index) override;
  void Finished(std::size_t index, const BatchResult& result) override;
  // Takes the bar away.
  void End();

 private:
  void Draw();
  void ClearBar();
  // On the error stream: the message of a dossier that failed, or the warning lines of one
  // that was updated.
  void ShowProblems(std::size_t index, const BatchResult& result);

  const std::vector<BatchDossier>& dossiers_;
  Mode mode_;
  std::ostream& out_;
  std::ostream& error_;
  std::size_t width_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  BatchProgress progress_;
  std::optional<double> lastEstimate_;  // the time left as estimated at the last drawing
  std::set<std::size_t> running_;
  bool barShown_ = false;
};

// The outcome of one dossier as the report and the log name it: "updated", "current",
// "created", "finished", "failed" or "not started".
std::string_view OutcomeName(const BatchResult& result);

// The outcome line of one dossier, for standard output: its outcome line, or "XYZ: failed"
// ("XYZ: interrupted"), whose message FailureLine gives.
std::string DossierLine(const BatchDossier& dossier, const BatchResult& result);
// The message of a dossier that failed, for the error stream: "dossier-update: XYZ: <message>".
std::string FailureLine(const BatchDossier& dossier, const BatchResult& result);

// "5 dossiers: 2 updated, 1 already current, 1 created, 0 finished, 1 failed" (with ", 2 not
// started" after a batch that was stopped), a line per failure with its message, the line
// "  not started: DEF, XYZ" after a batch that was stopped, and, when some dossiers were updated with warnings, the line
// "2 dossiers with warnings: ABC, XYZ".
std::string BatchSummary(const std::vector<BatchDossier>& dossiers, const std::vector<BatchResult>& results);

// What the report says of the whole run, above its dossiers.
struct ReportHeading {
  std::string started;         // when the run started: local time, ISO 8601 with the offset
  std::string programVersion;  // the release of the program that made the report
};

// {"started", "program_version", "dossiers": [{"code", "folder", "outcome", "version_before",
// "version_after", "files_converted", "bytes_written", "seconds", "backup", "error",
// "warnings": [{"file", "message"}]}, ...]}, one dossier a line.
std::string BatchReportJson(const ReportHeading& heading, const std::vector<BatchDossier>& dossiers,
                            const std::vector<BatchResult>& results);

// What --restore --report did with one dossier of the report: put it back (and what it
// replaced), or failed (why).
struct RestoredDossier {
  ReportedBackup backup;
  std::optional<std::string> replaced;
  std::optional<std::string> error;
};

// The restore's own report: {"started", "program_version", "dossiers": [{"code", "folder",
// "outcome" ("restored" or "failed"), "backup", "replaced", "error"}]}.
std::string RestoreReportJson(const ReportHeading& heading, const std::vector<RestoredDossier>& dossiers);

}  // namespace du
