// Records changed where they are: every whole record of a file goes through an edit, and the
// result is published over the file at once, so a run that stops midway leaves the file as
// it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/bytes.h"
#include "conversions/catalogue.h"
#include "conversions/dossier.h"

namespace du {

// Changes one record in place; it gets the record as the file holds it.
using RecordEdit = std::function<void(ByteSpan record)>;

// What an edit reads besides its record. One that reads nothing else (any data it needs is
// held by value) may be made later, when the file is first needed.
enum class EditReads { kRecordOnly, kOtherData };

// Applies `edit` to every whole record of `path` (records of `recordLength` bytes) and
// publishes the result over the file; a trailing partial record stays as it is, a missing
// file is created empty. The records are counted in 16 bits, as the old releases did: more
// than 32767 end the run before anything is written.
void EditRecords(StagedDossier& dossier, const std::string& path, std::size_t recordLength, const RecordEdit& edit,
                 EditReads reads);
// The same for the file of `where`.
void EditRecords(StagedDossier& dossier, const FileStem& file, const StepScope& where, const RecordEdit& edit,
                 EditReads reads);

}  // namespace du
