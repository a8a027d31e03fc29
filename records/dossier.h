// The Dossier context: everything a run knows about the dossier it updates. It is built by
// the driver and passed explicitly to every conversion; there is no other shared state. The
// exercise or trade dossier a step works on is not part of it: it is passed to the step as a
// StepScope (records/catalogue.h).
#pragma once

#include <cstdint>
#include <string>

#include "records/file_system.h"
#include "records/progress.h"
#include "layouts/shared_records.h"

namespace du {

class CopyScheduler;

struct Dossier {
  Dossier(FileSystem& fileSystem, Progress& progressDisplay) : fs(fileSystem), progress(progressDisplay) {}

  FileSystem& fs;
  Progress& progress;

  std::string code;    // DossierCode (UTF-8): the suffix of the dossier-level file names
  std::string folder;  // DossierFolder: the base folder & "S-VRN." & DossierCode & "/"

  HeaderBytes header{};           // record 1 of the header file, as read at start-up
  std::int16_t dataVersion = 0;   // the version read at start-up; not changed before the stamp

  // The run's scheduler of record copies, which makes them when their result is first
  // needed; none: every copy is made at once.
  CopyScheduler* copies = nullptr;
};

}  // namespace du
