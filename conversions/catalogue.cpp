/*
 * Builds file names from the folder, the stem and a suffix that depends on the stem's scope. The
 * overload taking a StepScope chooses by the scope of the stem, not of the step, so a step of any
 * scope can name dossier-level files. A stem that does not fit the step throws instead of giving a
 * wrong name.
 */
#include "conversions/catalogue.h"

#include <algorithm>
#include <stdexcept>

#include "conversions/dossier.h"
#include "base/windows1252.h"

namespace du {

StepScope StepScope::OfExercise(int number, ConstByteSpan record) {
  StepScope where;
  where.scope = Scope::kExercise;
  where.exercise = number;
  // Bounded by both sizes: a shorter record leaves the remaining bytes zero, and a longer one is
  // cut.
  std::copy_n(record.begin(), std::min(record.size(), where.exerciseRecord.size()), where.exerciseRecord.begin());
  return where;
}

StepScope StepScope::OfTradeDossier(ConstByteSpan record) {
  StepScope where;
  where.scope = Scope::kTradeDossier;
  std::copy_n(record.begin(), std::min(record.size(), where.tradeDossier.size()), where.tradeDossier.begin());
  return where;
}

std::string TradeDossierSuffix(ConstByteSpan tradeDossierRecord) {
  return Windows1252ToUtf8(GetText(tradeDossierRecord, TradeDossierRecord::TradeDossierCode));
}

std::string FileName(const DossierIdentity& dossier, const FileStem& file) {
  if (file.scope != Scope::kDossier) {
    throw std::logic_error("a file of an exercise or a trade dossier needs its scope: " + std::string(file.stem));
  }
  return dossier.folder + std::string(file.stem) + dossier.code;
}

std::string FileName(const DossierIdentity& dossier, const FileStem& file, int exercise) {
  if (file.scope != Scope::kExercise) {
    throw std::logic_error("not an exercise file: " + std::string(file.stem));
  }
  // For stem "X.", exercise 3 and code "ABC", the name ends in "X.3.ABC".
  return dossier.folder + std::string(file.stem) + std::to_string(exercise) + "." + dossier.code;
}

std::string FileName(const DossierIdentity& dossier, const FileStem& file, const StepScope& where) {
  switch (file.scope) {
    case Scope::kDossier:
      return FileName(dossier, file);
    case Scope::kExercise:
      // A mismatch leaves the switch and reaches the throw at the end.
      if (where.scope != Scope::kExercise) break;
      return FileName(dossier, file, where.exercise);
    case Scope::kTradeDossier:
      if (where.scope != Scope::kTradeDossier) break;
      return dossier.folder + std::string(file.stem) + TradeDossierSuffix(where.tradeDossier);
  }
  throw std::logic_error("the file " + std::string(file.stem) + " is not of the step's scope");
}

}  // namespace du
