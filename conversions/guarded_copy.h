// The guarded copy of the old releases' conversions: an old record file is copied into a new
// one only while the new one holds no whole record, and deleted once the new file is
// published. A run that stops midway therefore leaves either the old file alone, or the new
// file whole beside it, and the next run picks up from there.
#pragma once

#include <span>

#include "conversions/record_rules.h"
#include "conversions/catalogue.h"
#include "conversions/dossier.h"
#include "records/record_copy.h"

namespace du {

// Opens the new file (creating it empty when missing) and, when the old file exists and the
// new one holds no whole record, maps every record of the old file into it, publishes it and
// only then deletes the old file. A new file that already holds records is never touched, and
// the old file then stays. With 16-bit counts, more than 32767 records in either file end the
// run before anything of the new file is written.
void GuardedCopy(StagedDossier& dossier, const RecordCopy& files, const RecordMapper& map);

// A guarded copy between two files of the catalogue, by a table of rules.
struct ConversionStep {
  FileStem oldFile;
  FileStem newFile;
  CountWidth count;  // how the old releases counted both files' records
  RecordTable table;
};

// The table maps every byte once, between the record lengths of the two files.
constexpr bool MapsEveryByteOnce(const ConversionStep& step) {
  return step.table.oldLength == step.oldFile.recordLength && step.table.newLength == step.newFile.recordLength &&
         step.oldFile.scope == step.newFile.scope && MapsEveryByteOnce(step.table);
}

// The guarded copy of the step, between the files of `where`.
void GuardedCopy(StagedDossier& dossier, const ConversionStep& step, const StepScope& where);

}  // namespace du
