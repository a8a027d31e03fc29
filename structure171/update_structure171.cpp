/*
 * Runs the whole update in sequence: journals edited in place, then entries per exercise, then
 * four conversions per trade dossier, and last the dossier's single ECR_PRG file.
 */
#include "conversions/dossier_loops.h"
#include "conversions/edit_records.h"
#include "conversions/families.h"
#include "records/catalogue.h"
#include "records/shared_records.h"
#include "structure171/structure171.h"

namespace du {

static_assert(stem::JOURN_71.recordLength == Journal71Record::kLength);

void ResetJournalWords(Dossier& dossier) {
  EditRecords(dossier, stem::JOURN_71, [](ByteSpan journal) { PutI16(journal, Journal71Record::Word1, 0); },
              EditReads::kRecordOnly);
}

void UpdateStructure171(Dossier& dossier) {
  const BusyPointer busy(dossier.progress);
  ResetJournalWords(dossier);
  ForEachExercise(dossier, AbsentExercise::kSkip,
                  [&dossier](int exercise, ConstByteSpan) { ConvertEntriesTo17(dossier, exercise); });
  // The callback receives no trade dossier: its steps reach the current one through `dossier`, so
  // they belong inside this loop.
  ForEachTradeDossier(dossier, [&dossier] {
    ConvertCollectionsTo17(dossier);
    ConvertContributionsTo17(dossier);
    ConvertPaymentsTo17(dossier);
    ConvertTaxReceiptsTo17(dossier);
  });
  ConvertEntryPrgTo17(dossier);
}

}  // namespace du
