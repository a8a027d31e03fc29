// The release 17.1 structure update: its common copy scheme and its steps, in the order
// UpdateStructure171 runs them.
#pragma once

#include <cstddef>
#include <string>

#include "records/catalogue.h"
#include "records/dossier.h"
#include "structure171/mapping.h"

namespace du {

// Maps every whole record of `oldName` into the same record of `newName` with `mapping`,
// publishes the new file (records it already held beyond the converted ones stay), then
// deletes the old file. No test comes first: the copy always runs, and the new file exists
// afterwards, empty when the old file was missing or held no whole record. Record counts are
// 32-bit.
void ConvertRecordFile(Dossier& dossier, const std::string& oldName, std::size_t oldLength,
                       const std::string& newName, std::size_t newLength, const MappingTable& mapping);
// The same for files of the catalogue: dossier-level files or the current trade dossier's.
void ConvertRecordFile(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile,
                       const MappingTable& mapping);
// The same for the files of exercise `exercise`.
void ConvertRecordFile(Dossier& dossier, const FileStem& oldFile, const FileStem& newFile, int exercise,
                       const MappingTable& mapping);

// "JOURN_71.": Word1 of every journal set to 0, in place (16-bit record count).
void ResetJournalWords(Dossier& dossier);
// "ECR13-" to "ECR17-" and "LGN71-" to "LGN17-" of exercise `exercise`.
void ConvertEntriesTo17(Dossier& dossier, int exercise);
// The current trade dossier's "RECOU_70." to "RECOU_17.", then "ACOMP_70." to "ACOMP_17.".
void ConvertCollectionsTo17(Dossier& dossier);
// The current trade dossier's "COTIS_73." to "COTIS_17.".
void ConvertContributionsTo17(Dossier& dossier);
// The current trade dossier's "VERST_70." to "VERST_17.".
void ConvertPaymentsTo17(Dossier& dossier);
// The current trade dossier's "RFISC_73." to "RFISC_17.".
void ConvertTaxReceiptsTo17(Dossier& dossier);
// "ECR_PRG." to "ECRPR_17.".
void ConvertEntryPrgTo17(Dossier& dossier);

}  // namespace du
