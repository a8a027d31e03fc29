// The ways the old releases' conversions produce files: a guarded copy of an old file into a
// new one, a rewrite of a file in place, and the resize copy between two catalogued files.
// All publish atomically.
#pragma once

#include "records/catalogue.h"
#include "records/dossier.h"
#include "records/record_copy.h"

namespace du {

// Opens the new file (creating it empty when missing) and, when the old file exists and the
// new one holds no whole record, maps every record of the old file into it, publishes it and
// only then deletes the old file. A new file that already holds records is never touched, and
// the old file then stays. With 16-bit counts, more than 32767 records in either file end the
// run before anything of the new file is written.
void GuardedCopy(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile, CountWidth count,
                 const RecordMapper& map);

// Maps every whole record of the file onto itself and publishes the result over the file; a
// trailing partial record stays as it is, a missing file is created empty. More than 32767
// records end the run before anything is written.
void RewriteInPlace16(Dossier& dossier, const FileStem& file, const RecordMapper& map);

// ResizeRecords between two files of the current trade dossier (or of the dossier), with the
// record lengths of the catalogue: `fillCode` bytes go in before byte `position` (from 1).
void ResizeFile(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile, std::int16_t position,
                std::int16_t fillCode);

}  // namespace du
