/*
 * Builds file names by joining the dossier's folder, a file's stem and a suffix chosen by its
 * scope: the dossier code, the trade dossier's code, or an exercise number followed by the dossier
 * code.
 */
#include "records/catalogue.h"

#include <stdexcept>

#include "records/dossier.h"
#include "records/windows1252.h"

namespace du {

std::string TradeDossierSuffix(const Dossier& dossier) {
  return Windows1252ToUtf8(GetText(dossier.tradeDossier, TradeDossierRecord::TradeDossierCode));
}

std::string FileName(const Dossier& dossier, const FileStem& file) {
  switch (file.scope) {
    case Scope::kDossier:
      return dossier.folder + std::string(file.stem) + dossier.code;
    case Scope::kTradeDossier:
      return dossier.folder + std::string(file.stem) + TradeDossierSuffix(dossier);
    case Scope::kExercise:
      break;
  }
  throw std::logic_error("an exercise file needs its exercise number: " + std::string(file.stem));
}

std::string FileName(const Dossier& dossier, const FileStem& file, int exercise) {
  if (file.scope != Scope::kExercise) {
    throw std::logic_error("not an exercise file: " + std::string(file.stem));
  }
  // The number is written without padding: exercise 3 of dossier AB ends in "3.AB".
  return dossier.folder + std::string(file.stem) + std::to_string(exercise) + "." + dossier.code;
}

}  // namespace du
