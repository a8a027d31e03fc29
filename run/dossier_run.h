// One dossier's update as the executable runs it, alone or in a batch: the context, an
// optional backup before anything changes, the run, and how long it took.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "run/backup.h"
#include "run/command_line.h"
#include "run/migration.h"
#include "records/file_system.h"
#include "records/folder_copying.h"
#include "records/progress.h"

namespace du {

struct DossierRunOptions {
  std::optional<std::string> backupFolder;  // a copy of the dossier goes there before it changes
  FolderCopying* backupStorage = &SystemFolderCopying();  // makes that copy's folder and files
  unsigned copyThreads = 1;                 // see RunMigration
  BackupSpace* backupSpace = nullptr;       // shared by the backups made at once: see BackupSpace
};

struct DossierRun {
  RunReport report;
  double seconds = 0;                        // how long it took, failed or not
  std::optional<std::int16_t> versionSeen;  // the version read at start-up, once it was read
  std::optional<std::string> backupFolder;   // the backup made before the dossier changed (ends in "/")
  // The run failed once its commit journal was written (or while it finished an interrupted
  // update's): some new files may already be in place, and the next run finishes the update.
  bool interrupted = false;
};

// Updates the dossier at `location`. Every failure throws; `run` then says how far it got. A
// failure after the commit journal was written says so, with the operation that failed, and
// sets `run.interrupted`.
// `listed` (a batch's): the dossier folder as its base folder's listing found it; the folder is
// then opened relative to the base folder, never through a link, and must still be that one.
void UpdateDossier(FileSystem& fs, Progress& progress, const DossierLocation& location,
                   const DossierRunOptions& options, DossierRun& run, const FileStatus* listed = nullptr);

}  // namespace du
