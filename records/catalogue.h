// File names of the dossier, built from the stems of layouts/stems.h.
#pragma once

#include <string>

#include "layouts/stems.h"

namespace du {

struct Dossier;

// The full name of a dossier-level file, or of the current trade dossier's file.
std::string FileName(const Dossier& dossier, const FileStem& file);
// The full name of exercise `exercise`'s file (1 to 99).
std::string FileName(const Dossier& dossier, const FileStem& file, int exercise);

}  // namespace du
