// Contributions and payments of the old releases, for every trade dossier:
//
//   "C201_DNM." -> "C202_DNM." -> "COTIS_55." (payment codes recoded) -> "COTIS_64."
//   "VERST_55." (payment codes recoded) -> "VERST_63." (payment-mode index) -> "VERST_70."
//
// The old releases stored the payment code as byte 1 (cheque), byte 2 (cash) or anything else
// (other); from release 55 on it is the letter "C", "E" or "A", and a cheque or cash payment
// also records which of the trade dossier's five payment modes is the cheque or cash mode.
#include <optional>
#include <string_view>

#include "conversions/dossier_loops.h"
#include "conversions/edit_records.h"
#include "conversions/families.h"
#include "conversions/guarded_copy.h"
#include "conversions/membership_records.h"
#include "conversions/resize_records.h"
#include "conversions/text_helpers.h"

namespace du {
namespace {

using C201 = ContributionC201Record;
using C202 = ContributionC202Record;
using C55 = Contribution55Record;
using C64 = Contribution64Record;

static_assert(stem::C201_DNM.recordLength == C201::kLength && stem::C202_DNM.recordLength == C202::kLength &&
              stem::COTIS_55.recordLength == C55::kLength && stem::COTIS_64.recordLength == C64::kLength &&
              stem::VERST_55.recordLength == Payment55Record::kLength &&
              stem::VERST_63.recordLength == Payment63Record::kLength);

// "C201_DNM." to "C202_DNM.": ContribWord4 appended as two zero bytes.
constexpr std::array kC201ToC202Rules{
    Copy(Through(C202::ContribWord1, C202::ContribWord3), Through(C201::ContribWord1, C201::ContribWord3)),
    Zeros(C202::ContribWord4),
};
constexpr ConversionStep kC201ToC202{stem::C201_DNM, stem::C202_DNM, CountWidth::k16, kC201ToC202Rules};
static_assert(MapsExactly(kC201ToC202));

// "C202_DNM." to "COTIS_55.": the members of the payment-mode release appended.
constexpr std::array kC202To55Rules{
    Copy(Through(C55::ContribWord1, C55::ContribWord4), Through(C202::ContribWord1, C202::ContribWord4)),
    Copy(C55::MovedText, C202::FormerText),  // its 22 characters followed by 8 spaces
    Zeros(C55::ContribValue2),
    Zeros(C55::ContribValue3),
    Zeros(C55::ContribValue4),
    Constant(C55::ContribFlag, "O"),
    Copy(C55::ContribValue5, C202::ContribValue1),
    Zeros(C55::PaymentModeIndex),
};
constexpr ConversionStep kC202To55{stem::C202_DNM, stem::COTIS_55, CountWidth::k16, kC202To55Rules};
static_assert(MapsExactly(kC202To55));

// "COTIS_55." to "COTIS_64.": FormerText, now held by MovedText, is dropped.
constexpr std::array k55To64Rules{
    Copy(Through(C64::ContribWord1, C64::ContribText7), Through(C55::ContribWord1, C55::ContribText7)),
    Copy(Through(C64::ContribText8, C64::PaymentModeIndex), Through(C55::ContribText8, C55::PaymentModeIndex)),
};
constexpr ConversionStep k55To64{stem::COTIS_55, stem::COTIS_64, CountWidth::k16, k55To64Rules};
static_assert(MapsExactly(k55To64));

// "VERST_55." to "VERST_63.": PaymentModeIndex, a zero byte, inserted before byte 14, right
// after PaymentCode; "VERST_63." to "VERST_70.": PaymentWord5, two zero bytes, appended.
constexpr FileResize kPayments55To63{stem::VERST_55, stem::VERST_63, 14, 0};
constexpr FileResize kPayments63To70{stem::VERST_63, stem::VERST_70, 55, 0};
static_assert(Payment63Record::PaymentModeIndex.offset + 1 == kPayments55To63.position);
static_assert(Payment63Record::kLength + 1 == kPayments63To70.position);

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

RecordEdit RecodeContributionCodes(const PaymentModes& modes) {
  return [modes](ByteSpan record) {
    Byte& code = record[C55::PaymentCode.offset];
    code = RecodedPaymentCode(code);
    modes.SetIndex(code, record[C55::PaymentModeIndex.offset]);
  };
}

void RecodePaymentCodes(ByteSpan record) {
  Byte& code = record[Payment55Record::PaymentCode.offset];
  code = RecodedPaymentCode(code);
}

RecordEdit SetPaymentModeIndexes(const PaymentModes& modes) {
  return [modes](ByteSpan record) {
    modes.SetIndex(record[Payment63Record::PaymentCode.offset], record[Payment63Record::PaymentModeIndex.offset]);
  };
}

}  // namespace

void ConvertContributionsAndPayments(Dossier& dossier) {
  if (dossier.dataVersion < 63) {
    ForEachTradeDossier(dossier, [&] {
      const PaymentModes modes(dossier.tradeDossier);
      GuardedCopy(dossier, kC201ToC202);
      GuardedCopy(dossier, kC202To55);
      EditRecords(dossier, stem::COTIS_55, RecodeContributionCodes(modes), EditReads::kRecordOnly);
      EditRecords(dossier, stem::VERST_55, RecodePaymentCodes, EditReads::kRecordOnly);
      ResizeRecords(dossier, kPayments55To63);
      EditRecords(dossier, stem::VERST_63, SetPaymentModeIndexes(modes), EditReads::kRecordOnly);
    });
  }
  if (dossier.dataVersion < 64) {
    ForEachTradeDossier(dossier, [&] { GuardedCopy(dossier, k55To64); });
  }
  if (dossier.dataVersion < 65) {
    ForEachTradeDossier(dossier, [&] { ResizeRecords(dossier, kPayments63To70); });
  }
}

}  // namespace du
