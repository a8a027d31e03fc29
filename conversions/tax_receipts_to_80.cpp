// Tax receipts of the old releases, for every trade dossier:
//
//   "C201_RFI." (202 bytes) -> "RFISC_56." (250 bytes) -> "RFISC_80." (256 bytes)
//
// Each release appends empty texts; nothing in the receipts is read or changed.
#include "conversions/dossier_loops.h"
#include "conversions/families.h"
#include "conversions/guarded_copy.h"
#include "conversions/resize_records.h"
#include "conversions/tables_memberships.h"

namespace du {
void ConvertTaxReceiptsTo80(Dossier& dossier) {
  ForEachTradeDossier(dossier, [&] {
    GuardedCopy(dossier, kTaxReceiptsC201To56);
    ResizeRecords(dossier, kTaxReceipts56To80);
  });
}

}  // namespace du
