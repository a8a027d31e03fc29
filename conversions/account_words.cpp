// The in-place word resets: the general-accounts fix of the releases below 75 (AccountWord of
// every account of "CPT_G_72." cleared) and the journal words of release 17.1 (Word1 of every
// journal of "JOURN_71." cleared). Every other byte stays as it is.
#include "conversions/edit_records.h"
#include "conversions/procedures.h"
#include "layouts/ledger_records.h"
#include "layouts/shared_records.h"

namespace du {

static_assert(stem::CPT_G_72.recordLength == GeneralAccount72Record::kLength);
static_assert(stem::JOURN_71.recordLength == Journal71Record::kLength);

void ClearAccountWords(StagedDossier& dossier, const StepScope& where, SharedLookups& /*shared*/) {
  EditRecords(dossier, stem::CPT_G_72, where,
              [](ByteSpan account) { PutI16(account, GeneralAccount72Record::AccountWord, 0); }, EditReads::kRecordOnly);
}

void ClearJournalWords(StagedDossier& dossier, const StepScope& where, SharedLookups& /*shared*/) {
  EditRecords(dossier, stem::JOURN_71, where, [](ByteSpan journal) { PutI16(journal, Journal71Record::Word1, 0); },
              EditReads::kRecordOnly);
}

}  // namespace du
