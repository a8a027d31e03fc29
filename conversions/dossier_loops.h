// The two loops every family conversion walks: over the exercises 1 to 99 of the exercise
// file, and over the trade dossiers of the trade-dossier file.
#pragma once

#include <functional>

#include "conversions/catalogue.h"
#include "conversions/dossier.h"

namespace du {

enum class AbsentExercise {
  kStop,  // the oldest entries conversion stops at the first absent exercise
  kSkip,  // every other loop goes on with the next one
};

// Reads exercise records 1 to 99 and calls `convert` with the scope of each present one.
void ForEachExercise(StagedDossier& dossier, AbsentExercise onAbsent, const std::function<void(const StepScope&)>& convert);

// Opens the trade-dossier file (creating it empty when missing), takes its record count once
// (16-bit: more than 32767 ends the run), and calls `convert` with the scope of each trade
// dossier, its record as read.
void ForEachTradeDossier(StagedDossier& dossier, const std::function<void(const StepScope&)>& convert);

}  // namespace du
