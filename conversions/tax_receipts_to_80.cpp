// Tax receipts of the old releases, for every trade dossier:
//
//   "C201_RFI." (202 bytes) -> "RFISC_56." (250 bytes) -> "RFISC_80." (256 bytes)
//
// Each release appends empty texts; nothing in the receipts is read or changed.
#include "conversions/dossier_loops.h"
#include "conversions/families.h"
#include "conversions/guarded_copy.h"
#include "conversions/membership_records.h"
#include "conversions/resize_records.h"

namespace du {
namespace {

using C201 = TaxReceiptC201Record;
using R56 = TaxReceipt56Record;
using R80 = TaxReceipt80Record;

static_assert(stem::C201_RFI.recordLength == C201::kLength && stem::RFISC_56.recordLength == R56::kLength &&
              stem::RFISC_80.recordLength == R80::kLength);

// "C201_RFI." to "RFISC_56.": ReceiptText10 appended as 48 spaces.
constexpr std::array kC201To56Rules{
    Copy(Through(R56::ReceiptWord1, R56::ReceiptText9), Through(C201::ReceiptWord1, C201::ReceiptText9)),
    Constant(R56::ReceiptText10, ""),
};
constexpr ConversionStep kC201To56{stem::C201_RFI, stem::RFISC_56, CountWidth::k16, kC201To56Rules};
static_assert(MapsExactly(kC201To56));

// "RFISC_56." to "RFISC_80.": ReceiptText11 and ReceiptFlag appended as 6 spaces.
constexpr FileResize k56To80{stem::RFISC_56, stem::RFISC_80, 251, kSpace};
static_assert(R80::ReceiptText11.offset + 1 == k56To80.position && R80::ReceiptFlag.end() == R80::kLength);

}  // namespace

void ConvertTaxReceiptsTo80(Dossier& dossier) {
  ForEachTradeDossier(dossier, [&] {
    GuardedCopy(dossier, kC201To56);
    ResizeRecords(dossier, k56To80);
  });
}

}  // namespace du
