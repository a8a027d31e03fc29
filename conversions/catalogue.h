// File names of the dossier, built from the stems of layouts/stems.h.
#pragma once

#include <string>

#include "layouts/shared_records.h"
#include "layouts/stems.h"

namespace du {

struct DossierIdentity;

// What a step works on: the whole dossier, one exercise, or one trade dossier, passed to the
// step as a value. The names of the files of a step are built from it.
struct StepScope {
  Scope scope = Scope::kDossier;
  int exercise = 0;                   // kExercise: 1 to 99
  ExerciseBytes exerciseRecord{};     // kExercise: its record of the exercise file
  TradeDossierBytes tradeDossier{};   // kTradeDossier: its record of the trade-dossier file

  static StepScope WholeDossier() { return {}; }
  static StepScope OfExercise(int number, ConstByteSpan record);
  static StepScope OfTradeDossier(ConstByteSpan record);
};

// A trade dossier's code as a file-name suffix: its Windows-1252 bytes decoded, UTF-8.
std::string TradeDossierSuffix(ConstByteSpan tradeDossierRecord);

// The full name of a dossier-level file.
std::string FileName(const DossierIdentity& dossier, const FileStem& file);
// The full name of exercise `exercise`'s file (1 to 99).
std::string FileName(const DossierIdentity& dossier, const FileStem& file, int exercise);
// The full name of a file of the scope: a dossier-level file, or the file of the scope's
// exercise or trade dossier. A file of another scope than the step's is a logic error.
std::string FileName(const DossierIdentity& dossier, const FileStem& file, const StepScope& where);

}  // namespace du
