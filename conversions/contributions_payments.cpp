// The in-place recodings of the old releases' contributions and payments of a trade dossier:
//
//   "C201_DNM." -> "C202_DNM." -> "COTIS_55." (payment codes recoded) -> "COTIS_64."
//   "VERST_55." (payment codes recoded) -> "VERST_63." (payment-mode index) -> "VERST_70."
//
// The copies between the files are tables (conversions/tables_memberships.h).
//
// The old releases stored the payment code as byte 1 (cheque), byte 2 (cash) or anything else
// (other); from release 55 on it is the letter "C", "E" or "A", and a cheque or cash payment
// also records which of the trade dossier's five payment modes is the cheque or cash mode.
#include <optional>
#include <string_view>

#include "conversions/edit_records.h"
#include "conversions/procedures.h"
#include "layouts/membership_records.h"
#include "layouts/shared_records.h"
#include "conversions/text_helpers.h"

namespace du {
namespace {

using C55 = Contribution55Record;

constexpr Byte kCheque = 'C';
constexpr Byte kCash = 'E';
constexpr Byte kOther = 'A';

// The letter of an old payment code. A code that an earlier, interrupted run already recoded
// keeps its letter, so that running the conversion again does not turn cheques into "other".
Byte RecodedPaymentCode(Byte code) {
  if (code == 1 || code == kCheque) return kCheque;
  if (code == 2 || code == kCash) return kCash;
  return kOther;
}

// The index (0 to 4) of the first of the trade dossier's payment modes whose name holds the
// words, ignoring case and the accents of É, È, Ê, À and Ô.
std::optional<Byte> FindPaymentModeIndex(ConstByteSpan tradeDossier, std::string_view words) {
  for (std::size_t k = 0; k < TradeDossierRecord::kPaymentModeCount; ++k) {
    if (TextMatches(TradeDossierRecord::PaymentModeName(tradeDossier, k), words)) return static_cast<Byte>(k);
  }
  return std::nullopt;
}

// The cheque and cash modes of one trade dossier, looked up once for all its records.
class PaymentModes {
 public:
  explicit PaymentModes(ConstByteSpan tradeDossier)
      : cheque_(FindPaymentModeIndex(tradeDossier, "cheque")), cash_(FindPaymentModeIndex(tradeDossier, "espece")) {}

  // Sets the payment-mode index of a cheque or cash record to its mode; a record of another
  // letter, or one whose mode the trade dossier does not name, keeps the index it holds.
  void SetIndex(Byte letter, Byte& index) const {
    if (letter == kCheque && cheque_) index = *cheque_;
    if (letter == kCash && cash_) index = *cash_;
  }

 private:
  std::optional<Byte> cheque_;
  std::optional<Byte> cash_;
};

}  // namespace

void RecodeContributionCodes(StagedDossier& dossier, const StepScope& where, SharedLookups& /*shared*/) {
  const PaymentModes modes(where.tradeDossier);
  EditRecords(dossier, stem::COTIS_55, where,
              [modes](ByteSpan record) {
                Byte& code = record[C55::PaymentCode.offset];
                code = RecodedPaymentCode(code);
                modes.SetIndex(code, record[C55::PaymentModeIndex.offset]);
              },
              EditReads::kRecordOnly);
}

void RecodePaymentCodes(StagedDossier& dossier, const StepScope& where, SharedLookups& /*shared*/) {
  EditRecords(dossier, stem::VERST_55, where,
              [](ByteSpan record) {
                Byte& code = record[Payment55Record::PaymentCode.offset];
                code = RecodedPaymentCode(code);
              },
              EditReads::kRecordOnly);
}

void SetPaymentModeIndexes(StagedDossier& dossier, const StepScope& where, SharedLookups& /*shared*/) {
  const PaymentModes modes(where.tradeDossier);
  EditRecords(dossier, stem::VERST_63, where,
              [modes](ByteSpan record) {
                modes.SetIndex(record[Payment63Record::PaymentCode.offset], record[Payment63Record::PaymentModeIndex.offset]);
              },
              EditReads::kRecordOnly);
}

}  // namespace du
