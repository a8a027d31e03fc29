// The release 17.1 update: journal words reset in place, then each exercise's entries and
// lines, each trade dossier's collections, deposits, contributions, payments and tax
// receipts, and the dossier's "ECR_PRG." file, each converted by its table.
#include "conversions/convert_record_file.h"
#include "conversions/dossier_loops.h"
#include "conversions/edit_records.h"
#include "conversions/families.h"
#include "conversions/tables_171.h"
#include "layouts/shared_records.h"
#include "records/catalogue.h"

namespace du {

namespace {

static_assert(stem::JOURN_71.recordLength == Journal71Record::kLength);

void ResetJournalWords(Dossier& dossier) {
  EditRecords(dossier, stem::JOURN_71, [](ByteSpan journal) { PutI16(journal, Journal71Record::Word1, 0); },
              EditReads::kRecordOnly);
}

}  // namespace

void UpdateStructure171(Dossier& dossier) {
  const BusyPointer busy(dossier.progress);
  ResetJournalWords(dossier);
  ForEachExercise(dossier, AbsentExercise::kSkip, [&dossier](int exercise, ConstByteSpan) {
    ConvertRecordFile(dossier, stem::ECR13, stem::ECR17, exercise, kEntry13To17);
    ConvertRecordFile(dossier, stem::LGN71, stem::LGN17, exercise, kEntryLine71To17);
  });
  ForEachTradeDossier(dossier, [&dossier] {
    ConvertRecordFile(dossier, stem::RECOU_70, stem::RECOU_17, kCollection70To17);
    ConvertRecordFile(dossier, stem::ACOMP_70, stem::ACOMP_17, kCollection70To17);
    ConvertRecordFile(dossier, stem::COTIS_73, stem::COTIS_17, kContribution73To17);
    ConvertRecordFile(dossier, stem::VERST_70, stem::VERST_17, kPayment70To17);
    ConvertRecordFile(dossier, stem::RFISC_73, stem::RFISC_17, kTaxReceipt73To17);
  });
  ConvertRecordFile(dossier, stem::ECR_PRG, stem::ECRPR_17, kEntryPrgTo17);
}

}  // namespace du
