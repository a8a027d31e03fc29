#include <algorithm>

#include "conversions/dossier_loops.h"
#include "conversions/families.h"
#include "records/catalogue.h"
#include "records/record_copy.h"
#include "structure171/structure171.h"

namespace du {

void ResetJournalWords(Dossier& dossier) {
  const std::string journals = FileName(dossier, stem::JOURN_71);
  // Rewritten in place through a published copy: a trailing partial record stays as it is,
  // and a missing file is created empty.
  const std::size_t length = Journal71Record::kLength;
  CopyRecords(dossier.fs, {journals, length, journals, length, CountWidth::k16},
              [](ConstByteSpan oldRecord, ByteSpan newRecord) {
                std::copy(oldRecord.begin(), oldRecord.end(), newRecord.begin());
                PutI16(newRecord, Journal71Record::Word1, 0);
              });
  dossier.progress.BetweenFiles();
}

void UpdateStructure171(Dossier& dossier) {
  const BusyPointer busy(dossier.progress);
  ResetJournalWords(dossier);
  ForEachExercise(dossier, AbsentExercise::kSkip,
                  [&dossier](int exercise, ConstByteSpan) { ConvertEntriesTo17(dossier, exercise); });
  ForEachTradeDossier(dossier, [&dossier] {
    ConvertCollectionsTo17(dossier);
    ConvertContributionsTo17(dossier);
    ConvertPaymentsTo17(dossier);
    ConvertTaxReceiptsTo17(dossier);
  });
  ConvertEntryPrgTo17(dossier);
}

}  // namespace du
