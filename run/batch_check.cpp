#include "run/batch_check.h"

#include <algorithm>
#include <exception>

#include "base/json_text.h"
#include "records/progress.h"
#include "base/run_in_parallel.h"

namespace du {
namespace {

CheckReport::Outcome OutcomeOf(const BatchCheckResult& result) {
  return result.report ? result.report->GetOutcome() : CheckReport::Outcome::kBlocked;
}

// Why a dossier's update would fail: its first blocker, or the check's own failure.
std::string ReasonOf(const BatchCheckResult& result) {
  if (result.error) return "the check could not run: " + *result.error;
  if (result.report && !result.report->blockers.empty()) return result.report->blockers.front().message;
  return "";
}

// A document of the single check, indented one level deeper to sit inside the batch's.
std::string Indented(const std::string& document) {
  std::string out;
  for (std::size_t i = 0; i < document.size(); ++i) {
    out += document[i];
    if (document[i] == '\n' && i + 1 < document.size()) out += "    ";
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

std::vector<BatchCheckResult> CheckEveryDossier(FileSystem& fs, const std::vector<BatchDossier>& dossiers,
                                                unsigned jobs) {
  std::vector<BatchCheckResult> results(dossiers.size());
  RunInParallel(dossiers.size(), fs.Capabilities().threadSafe ? std::max(jobs, 1U) : 1U, [&](std::size_t i) {
    try {
      SilentProgress progress;
      Dossier dossier(fs, progress);
      dossier.code = dossiers[i].location.code;
      dossier.folder = dossiers[i].location.folder;
      results[i].report = CheckDossier(dossier);
    } catch (const std::exception& failure) {
      results[i].error = failure.what();
    }
  });
  return results;
}

int BatchCheckExitStatus(const std::vector<BatchCheckResult>& results) {
  int status = 0;
  for (const BatchCheckResult& result : results) {
    const CheckReport::Outcome outcome = OutcomeOf(result);
    if (outcome == CheckReport::Outcome::kBlocked) return 1;
    if (outcome == CheckReport::Outcome::kWarnings) status = 2;
  }
  return status;
}

std::string BatchCheckText(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results) {
  std::string out;
  std::size_t counts[3] = {0, 0, 0};
  std::string failures;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const BatchCheckResult& result = results[i];
    if (result.report) {
      out += CheckReportText(*result.report);
    } else {
      out += "dossier '" + dossiers[i].location.folder + "': " + ReasonOf(result) + "\n";
    }
    out += "\n";
    const CheckReport::Outcome outcome = OutcomeOf(result);
    ++counts[static_cast<int>(outcome)];
    if (outcome == CheckReport::Outcome::kBlocked) failures += "  " + dossiers[i].location.code + ": " + ReasonOf(result) + "\n";
  }
  out += "checked " + std::to_string(results.size()) + (results.size() == 1 ? " dossier: " : " dossiers: ") +
         std::to_string(counts[static_cast<int>(CheckReport::Outcome::kOk)]) + " ok, " +
         std::to_string(counts[static_cast<int>(CheckReport::Outcome::kWarnings)]) + " with warnings, " +
         std::to_string(counts[static_cast<int>(CheckReport::Outcome::kBlocked)]) + " would fail\n";
  return out + failures;
}

std::string BatchCheckJson(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results) {
  const int status = BatchCheckExitStatus(results);
  const CheckReport::Outcome outcome = status == 1   ? CheckReport::Outcome::kBlocked
                                       : status == 2 ? CheckReport::Outcome::kWarnings
                                                     : CheckReport::Outcome::kOk;
  std::string out = "{\n  \"outcome\": \"" + std::string(CheckOutcomeName(outcome)) + "\",\n  \"dossiers\": [";
  for (std::size_t i = 0; i < results.size(); ++i) {
    out += i > 0 ? ",\n    " : "\n    ";
    out += "{\"code\": " + JsonString(dossiers[i].location.code) + ", \"folder\": " + JsonString(dossiers[i].location.folder);
    if (results[i].report) {
      out += ", \"check\": " + Indented(CheckReportJson(*results[i].report)) + "}";
    } else {
      out += ", \"error\": " + JsonString(*results[i].error) + "}";
    }
  }
  return out + (results.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace du
