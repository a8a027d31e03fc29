// The four data files opened from more than one place: the dossier header, the exercises,
// the trade dossiers and the current trade dossier's settings.
#pragma once

#include "records/dossier.h"
#include "records/record_file.h"

namespace du {

enum class DataFile {
  kHeader = 1,          // "S-VRN_NM." & DossierCode, 141-byte records
  kExercises = 7,       // "S-VRN_EX." & DossierCode, 26-byte records
  kTradeDossiers = 31,  // "C983_DOS." & DossierCode, 542-byte records; sets TradeDossierCount
  kTradeSettings = 50,  // "C201_CDM." & the current TradeDossierCode, 1049-byte records
};

// Opens one of the four files for records, creating it empty when missing. Opening the
// trade-dossier file sets `dossier.tradeDossierCount` (a 16-bit count).
RecordFile OpenDataFile(Dossier& dossier, DataFile file);

}  // namespace du
