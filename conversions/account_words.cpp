// The general-accounts fix of the releases below 75: AccountWord of every account of
// "CPT_G_72." is cleared to 0, in place; every other byte stays as it is.
#include "conversions/edit_records.h"
#include "conversions/families.h"
#include "layouts/ledger_records.h"

namespace du {

static_assert(stem::CPT_G_72.recordLength == GeneralAccount72Record::kLength);

void ResetAccountWords(Dossier& dossier) {
  EditRecords(dossier, stem::CPT_G_72,
              [](ByteSpan account) { PutI16(account, GeneralAccount72Record::AccountWord, 0); }, EditReads::kRecordOnly);
}

}  // namespace du
