// What a step may do to the dossier's files: the typed operations of the run's staged change.
//
// A step reaches the files through these operations only. Each of them tells whoever listens
// what it did to which file (conversions/step_events.h), as it does it; a step tells nothing
// itself. Nothing a step does is seen on disk before the run commits: every name reads as the
// step's own version of it, and a run that stops leaves the dossier's files as they were.
//
// Every path is a file directly inside the dossier folder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "records/record_copy.h"
#include "records/record_file.h"
#include "records/record_map.h"
#include "records/record_change.h"

namespace du {

class DossierChange {
 public:
  virtual ~DossierChange() = default;

  // The records of `path`, open for reading (records of `recordLength` bytes); a missing
  // file is created empty. Told: read, or created empty.
  virtual RecordFile ReadRecords(const std::string& path, std::size_t recordLength) = 0;

  // Maps every whole record of the old file into record i of the new file (the same file
  // for an edit in place) and keeps whatever bytes the new file already held beyond the
  // converted records. A missing old file counts as empty and is not created; with no whole
  // record to convert the new file is left as it is, created empty when missing. The old
  // file stays. Returns the number of records converted. With 16-bit counts, more than 32767
  // old records end the run before anything is written. Told: converted (rewritten, in
  // place), or, with nothing to convert, read or created empty.
  virtual std::int64_t Convert(const RecordCopy& copy, const RecordMapper& map) = 0;

  // The guarded copy of the old releases: opens the new file (created empty when missing)
  // and, when it holds no whole record and the old file exists, converts the old file into
  // it and removes the old file. A new file that holds records is left as it is, and so is
  // the old file (told: kept).
  virtual void GuardedConvert(const RecordCopy& copy, const RecordMapper& map) = 0;

  // Writes each changed record at its place in `path` (records of `recordLength` bytes);
  // every other byte stays, a record past the end extends the file, and a missing file
  // counts as empty. Told: rewritten.
  virtual void ReplaceRecords(const std::string& path, std::size_t recordLength,
                              std::span<const RecordChange> changes) = 0;

  // Removes `path`, which exists. Told: removed.
  virtual void Remove(const std::string& path) = 0;

  // Whether `path` holds a file, and its length: the step's own version of it, a copy put
  // off until later counted as made. Told nothing.
  virtual bool Exists(const std::string& path) = 0;
  virtual std::optional<std::uint64_t> LengthOf(const std::string& path) = 0;
};

}  // namespace du
