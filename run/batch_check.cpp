/*
 * Checks the dossiers in parallel, keeping a report or an error for each, then walks the reports
 * in order to see whether their backups fit together in the free space. That second pass can add
 * blockers, so outcomes are settled only once CheckEveryDossier has returned.
 */
#include "run/batch_check.h"

#include <algorithm>
#include <exception>

#include "base/errors.h"
#include "base/messages.h"
#include "records/folder_view.h"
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
      // Leaves the result with an error and no report, which the space pass skips and OutcomeOf
      // counts as blocked.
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
  // The backups of a batch share their folder's space, each reserving its copies in turn: in
  // the order the batch starts them, a backup that no longer fits beside those before it
  // would be refused.
  if (backup != nullptr) {
    std::uint64_t taken = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
      CheckReport* report = results[i].report ? &*results[i].report : nullptr;
      // A dossier that is already blocked reserves no space, since its update would not get as far
      // as a backup.
      if (report == nullptr || !report->blockers.empty() || !report->backupNeeded) continue;
      const std::uint64_t left = backup->facts.free > taken ? backup->facts.free - taken : 0;
      // With 100 bytes free and needs of 60, 50 and 40, the first leaves 40, the second is blocked
      // and reserves nothing, and the third still fits exactly.
      if (*report->backupNeeded > left) {
        report->blockers.push_back(
            {"", NoBackupMessage(report->folder, WithFinalSeparator(backup->folder),
                                 Substitute(Tr("the backups of the dossiers before it take the space: it needs {1} bytes and "
                                               "{2} bytes are left"),
                                            {std::to_string(*report->backupNeeded), std::to_string(left)}))});
        continue;
      }
      taken += *report->backupNeeded;
    }
  }
  return results;
}

int BatchCheckExitStatus(const std::vector<BatchCheckResult>& results) {
  int status = 0;
  for (const BatchCheckResult& result : results) {
    const CheckReport::Outcome outcome = OutcomeOf(result);
    // Nothing outranks a blocked dossier, so the search ends here; a warning must go on looking,
    // as a later dossier may be blocked.
    if (outcome == CheckReport::Outcome::kBlocked) return 1;
    if (outcome == CheckReport::Outcome::kWarnings) status = 2;
  }
  return status;
}

}  // namespace du
