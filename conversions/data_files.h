// The three dossier-level files opened from more than one place: the dossier header, the
// exercises and the trade dossiers.
#pragma once

#include "conversions/dossier.h"
#include "records/record_file.h"

namespace du {

enum class DataFile {
  kHeader = 1,          // "S-VRN_NM." & DossierCode, 141-byte records
  kExercises = 7,       // "S-VRN_EX." & DossierCode, 26-byte records
  kTradeDossiers = 31,  // "C983_DOS." & DossierCode, 542-byte records
};

// Opens one of the three files for records, creating it empty when missing.
RecordFile OpenDataFile(StagedDossier& dossier, DataFile file);

}  // namespace du
