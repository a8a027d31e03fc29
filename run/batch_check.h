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
                                                unsigned jobs, const BackupTarget* backup = nullptr,
                                                const WriteSpeed* speed = nullptr);

// What the check of one dossier found: its report's outcome, or blocked when the check itself
// could not run.
CheckReport::Outcome OutcomeOf(const BatchCheckResult& result);

// 1 when the update of a dossier would fail or its check could not run, else 2 when one would
// succeed with warnings, else 0.
int BatchCheckExitStatus(const std::vector<BatchCheckResult>& results);

}  // namespace du
