// The dossier a run updates, as the driver holds it and as the steps of its stages see it.
// Both are built by the driver and passed explicitly; there is no other shared state. The
// exercise or trade dossier a step works on is not part of them: it is passed to the step as
// a StepScope (conversions/catalogue.h).
#pragma once

#include <cstdint>
#include <string>

#include "layouts/shared_records.h"
#include "records/file_system.h"
#include "records/progress.h"
#include "conversions/dossier_change.h"
#include "conversions/step_events.h"

namespace du {

// What names the dossier and what the run read of it at start-up.
struct DossierIdentity {
  std::string code;    // DossierCode (UTF-8): the suffix of the dossier-level file names
  std::string folder;  // DossierFolder: the base folder & "S-VRN." & DossierCode & "/"

  HeaderBytes header{};           // record 1 of the header file, as read at start-up
  std::int16_t dataVersion = 0;   // the version read at start-up; not changed before the stamp
};

// The dossier as the driver holds it: its folder on the file system, which the lock, the
// commit, the backup and the check reach.
struct Dossier : DossierIdentity {
  Dossier(FileSystem& fileSystem, Progress& progressDisplay) : fs(fileSystem), progress(progressDisplay) {}

  FileSystem& fs;
  Progress& progress;

  // Who hears what the steps do to the files; none: nobody listens.
  StepListener* listener = nullptr;
};

// The dossier as a step sees it: what the run read at start-up, and the run's staged change,
// through which alone the step reads and changes files.
struct StagedDossier : DossierIdentity {
  StagedDossier(const DossierIdentity& identity, DossierChange& stagedChange, Progress& progressDisplay)
      : DossierIdentity(identity), change(stagedChange), progress(progressDisplay) {}

  DossierChange& change;
  Progress& progress;
};

// The name of `path` inside the dossier folder.
std::string NameInFolder(const DossierIdentity& dossier, const std::string& path);

}  // namespace du
