// The check of every dossier of a base folder: what an update of each would do, told without
// changing anything, with one outcome for the whole practice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/batch.h"
#include "run/dossier_check.h"
#include "records/file_system.h"

namespace du {

// What the check found for one dossier: its report, or why the check itself could not run.
struct BatchCheckResult {
  std::optional<CheckReport> report;
  std::optional<std::string> error;
};

// Checks every dossier, `jobs` at a time (one when `fs` is not Capabilities().threadSafe),
// reading through `fs`, which is never written. Returns the results in the order of `dossiers`.
std::vector<BatchCheckResult> CheckEveryDossier(FileSystem& fs, const std::vector<BatchDossier>& dossiers,
                                                unsigned jobs);

// 1 when the update of a dossier would fail or its check could not run, else 2 when one would
// succeed with warnings, else 0.
int BatchCheckExitStatus(const std::vector<BatchCheckResult>& results);

// Each dossier's report as text, then a summary: how many would be updated without warning,
// with warnings, and would fail, each of the last with its reason.
std::string BatchCheckText(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results);

// One JSON document: {"outcome", "dossiers": [{"code", "folder", "check" or "error"}]}, each
// "check" the single dossier's document.
std::string BatchCheckJson(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results);

}  // namespace du
