// The general-accounts fix of the releases below 75: AccountWord of every account of
// "CPT_G_72." is cleared to 0, in place; every other byte stays as it is.
#include <algorithm>

#include "conversions/families.h"
#include "conversions/membership_records.h"
#include "conversions/record_rewrites.h"

namespace du {

static_assert(stem::CPT_G_72.recordLength == GeneralAccount72Record::kLength);

void ResetAccountWords(Dossier& dossier) {
  RewriteInPlace16(dossier, stem::CPT_G_72, [](ConstByteSpan oldRecord, ByteSpan record) {
    std::copy(oldRecord.begin(), oldRecord.end(), record.begin());
    PutI16(record, GeneralAccount72Record::AccountWord, 0);
  });
}

}  // namespace du
