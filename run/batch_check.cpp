#include "run/batch_check.h"

#include <algorithm>
#include <exception>

#include "base/errors.h"
#include "records/progress.h"
#include "base/run_in_parallel.h"

namespace du {

CheckReport::Outcome OutcomeOf(const BatchCheckResult& result) {
  return result.report ? result.report->GetOutcome() : CheckReport::Outcome::kBlocked;
}

std::vector<BatchCheckResult> CheckEveryDossier(FileSystem& fs, const std::vector<BatchDossier>& dossiers,
                                                unsigned jobs, const BackupTarget* backup, const WriteSpeed* speed) {
  std::vector<BatchCheckResult> results(dossiers.size());
  RunInParallel(dossiers.size(), fs.Capabilities().threadSafe ? std::max(jobs, 1U) : 1U, [&](std::size_t i) {
    try {
      if (dossiers[i].refused) throw DossierError(*dossiers[i].refused);
      SilentProgress progress;
      Dossier dossier(fs, progress);
      dossier.code = dossiers[i].location.code;
      dossier.folder = dossiers[i].location.folder;
      results[i].report = CheckDossier(dossier, backup, speed);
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

}  // namespace du
