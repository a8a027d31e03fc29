// The two loops every family conversion walks: over the exercises 1 to 99 of the exercise
// file, and over the trade dossiers of the trade-dossier file.
#pragma once

#include <functional>

#include "records/dossier.h"

namespace du {

enum class AbsentExercise {
  kStop,  // the oldest entries conversion stops at the first absent exercise
  kSkip,  // every other loop goes on with the next one
};

// Reads exercise records 1 to 99 and calls `convert(n, record)` for each present one.
void ForEachExercise(Dossier& dossier, AbsentExercise onAbsent,
                     const std::function<void(int exercise, ConstByteSpan exerciseRecord)>& convert);

// Opens the trade-dossier file, takes its record count once, and for each trade dossier
// reads its record into `dossier.tradeDossier` and calls `convert()`.
void ForEachTradeDossier(Dossier& dossier, const std::function<void()>& convert);

}  // namespace du
