// The Dossier context: everything a run knows about the dossier it updates. It is built by
// the driver and passed explicitly to every conversion; there is no other shared state. The
// exercise or trade dossier a step works on is not part of it: it is passed to the step as a
// StepScope (conversions/catalogue.h).
#pragma once

#include <cstdint>
#include <string>

#include "layouts/shared_records.h"
#include "records/file_system.h"
#include "records/progress.h"
#include "records/record_copy.h"
#include "records/record_map.h"
#include "conversions/step_events.h"

namespace du {

// Who makes a run's record copies: the run's scheduler, which may put a copy off until its
// result is first needed.
class RecordCopier {
 public:
  virtual ~RecordCopier() = default;
  // Copies the records of `copy` now, or takes the copy on to make it when its result is
  // first needed. Returns the number of records the new file holds, or will hold.
  virtual std::int64_t Copy(const RecordCopy& copy, const RecordMapper& map) = 0;
};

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
  RecordCopier* copies = nullptr;

  // Who hears what the steps do to the files; none: nobody listens, and nothing is asked of
  // the file system only to tell it.
  StepListener* listener = nullptr;
};

// Copies the records of `copy` now, or has the run's scheduler (if the dossier has one)
// make the copy when its result is first needed. Returns the number of records converted.
// Tells the listener: records converted (rewritten, for an edit in place), or, when there
// was no whole record to convert, the new file created empty or only read.
std::int64_t CopyRecords(Dossier& dossier, const RecordCopy& copy, const RecordMapper& map);

// The name of `path` inside the dossier folder.
std::string NameInFolder(const Dossier& dossier, const std::string& path);

// Tells the listener, if any, of `event`, whose `file` and `from` are paths.
void Tell(const Dossier& dossier, FileEvent event);

// Tells the listener, if any, that `path` is about to be opened for its records (an open that
// creates a missing file): read when it exists, created empty when it does not. Call it
// before the open.
void TellOpening(Dossier& dossier, const std::string& path);

}  // namespace du
