/*
 * Binds each pair of old and new catalogue files to the mapping that joins their layouts, and
 * leaves the copying to ConvertRecordFile. The functions keep no state and test nothing first, and
 * each call deletes its old file once it is copied.
 */
#include "structure171/mappings17.h"
#include "structure171/structure171.h"

namespace du {

void ConvertEntriesTo17(Dossier& dossier, int exercise) {
  ConvertRecordFile(dossier, stem::ECR13, stem::ECR17, exercise, kEntry13ToEntry17);
  ConvertRecordFile(dossier, stem::LGN71, stem::LGN17, exercise, kEntryLine71ToEntryLine17);
}

void ConvertCollectionsTo17(Dossier& dossier) {
  ConvertRecordFile(dossier, stem::RECOU_70, stem::RECOU_17, kCollection70ToCollection17);
  // Shares the collections' table because both file pairs have the same record lengths and
  // members.
  ConvertRecordFile(dossier, stem::ACOMP_70, stem::ACOMP_17, kCollection70ToCollection17);
}

void ConvertPaymentsTo17(Dossier& dossier) {
  ConvertRecordFile(dossier, stem::VERST_70, stem::VERST_17, kPayment70ToPayment17);
}

void ConvertContributionsTo17(Dossier& dossier) {
  ConvertRecordFile(dossier, stem::COTIS_73, stem::COTIS_17, kContribution73ToContribution17);
}

void ConvertTaxReceiptsTo17(Dossier& dossier) {
  ConvertRecordFile(dossier, stem::RFISC_73, stem::RFISC_17, kTaxReceipt73ToTaxReceipt17);
}

void ConvertEntryPrgTo17(Dossier& dossier) {
  ConvertRecordFile(dossier, stem::ECR_PRG, stem::ECRPR_17, kEntryPrgToEntryPrg17);
}

}  // namespace du
