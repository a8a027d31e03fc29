// Entries and entry lines of release 12 to release 13: zero values appended to both.
#include "conversions/dossier_loops.h"
#include "conversions/entry_files.h"
#include "conversions/families.h"
#include "records/progress.h"

namespace du {

void ConvertEntriesTo13(Dossier& dossier) {
  BusyPointer busy(dossier.progress);
  ForEachExercise(dossier, AbsentExercise::kSkip, [&](int exercise, ConstByteSpan /*exerciseRecord*/) {
    ResizeExerciseFile(dossier, exercise, kEntriesTo13);
    ResizeExerciseFile(dossier, exercise, kLinesTo71);
  });
}

}  // namespace du
