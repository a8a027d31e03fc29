#include "run/dossier_run.h"

#include <chrono>

#include "run/backup.h"
#include "run/restore.h"
#include "conversions/catalogue.h"

namespace du {
namespace {

void Run(FileSystem& fs, Progress& progress, const DossierLocation& location, const DossierRunOptions& options,
         DossierRun& run) {
  // Every file of the dossier is reached through the folder's handle, opened once: a folder
  // renamed, or replaced by a link, during the run cannot send any operation elsewhere.
  // A missing dossier folder is told as the header that cannot be opened in it, which is
  // what the run looks for first; a restore stopped between its two renames is told as such.
  RefuseInterruptedRestore(fs, location);
  if (!Exists(fs, location.folder)) fs.Open(location.folder + std::string(stem::S_VRN_NM.stem) + location.code, OpenMode::kRead);
  const std::unique_ptr<FileSystem> folder = fs.OpenFolder(location.folder);
  Dossier dossier(*folder, progress);
  dossier.code = location.code;
  dossier.folder = location.folder;
  RunSettings settings;
  settings.copyThreads = options.copyThreads;
  run.report = RunMigration(
      dossier,
      [&](std::int16_t versionBefore) {
        run.versionSeen = versionBefore;
        if (options.backupFolder) {
          run.backupFolder = BackUpDossier(*folder, *options.backupStorage, dossier.folder, dossier.code, versionBefore,
                                           *options.backupFolder);
        }
      },
      settings);
}

}  // namespace

void UpdateDossier(FileSystem& fs, Progress& progress, const DossierLocation& location,
                   const DossierRunOptions& options, DossierRun& run) {
  const auto start = std::chrono::steady_clock::now();
  // How long it took, told for a run that fails too.
  const auto measure = [&] { run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  try {
    Run(fs, progress, location, options, run);
  } catch (...) {
    measure();
    throw;
  }
  measure();
}

}  // namespace du
