// Entries and entry lines of release 12 to release 13: zero values appended to both.
#include "conversions/dossier_loops.h"
#include "conversions/resize_records.h"
#include "conversions/tables_entries.h"
#include "conversions/families.h"
#include "records/progress.h"

namespace du {

void ConvertEntriesTo13(Dossier& dossier) {
  BusyPointer busy(dossier.progress);
  ForEachExercise(dossier, AbsentExercise::kSkip, [&](int exercise, ConstByteSpan /*exerciseRecord*/) {
    ResizeRecords(dossier, kEntriesTo13, exercise);
    ResizeRecords(dossier, kLinesTo71, exercise);
  });
}

}  // namespace du
