/*
 * Runs one dossier's migration and fills the caller's `run` as it goes, so when RunMigration
 * throws, `report` and `seconds` keep the values they came in with.
 */
#include "run/dossier_run.h"

#include <chrono>

#include "run/backup.h"

namespace du {

void UpdateDossier(FileSystem& fs, Progress& progress, const DossierLocation& location,
                   const DossierRunOptions& options, DossierRun& run) {
  const auto start = std::chrono::steady_clock::now();
  Dossier dossier(fs, progress);
  dossier.code = location.code;
  dossier.folder = location.folder;
  RunSettings settings;
  settings.copyThreads = options.copyThreads;
  run.report = RunMigration(
      dossier,
      [&](std::int16_t versionBefore) {
        // Stored before the backup starts, so the version is known even when the backup throws; a
        // run that reports kAlreadyCurrent leaves it as it was.
        run.versionSeen = versionBefore;
        if (options.backupFolder) {
          BackUpDossier(fs, *options.backupStorage, dossier.folder, dossier.code, versionBefore, *options.backupFolder);
        }
      },
      settings);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  run.seconds = seconds.count();
}

}  // namespace du
