// Contributions, payments and tax receipts of every trade dossier, in the files and layouts a
// dossier of the sample's version holds them, as the layout catalogue tells: contributions in
// "C201_DNM." (or "C202_DNM."), "COTIS_55." or "COTIS_64.", payments in "VERST_55." or
// "VERST_63.", tax receipts in "C201_RFI." or "RFISC_80.". A dossier of the first releases
// may hold "C201_DNM." or "C202_DNM." (an update stopped between two copies leaves the
// latter): the sample puts the first in odd trade dossiers and the second in even ones.
//
// The later files of these families belong to the inputs of the release 17.1 update.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/membership_records.h"
#include "tools/sample_context.h"

namespace du::sample {
namespace {

// How a contribution or payment was paid, and how each release stored it. The old releases
// stored byte 1 for cheque, byte 2 for cash and anything else (0 and 3 seen) for other; later
// ones the letter, with the index of the trade dossier's payment mode. The sample core names
// the modes 'Virement', 'Chèque', 'Espèces', 'Carte', 'Prélèvement', in that order.
enum class Paid { kCheque, kCash, kOther };

struct PaymentCodes {
  Byte oldCode;
  Byte letter;
  Byte modeIndex;
};

PaymentCodes CodesFor(SampleContext& sample, Paid paid) {
  switch (paid) {
    case Paid::kCheque:
      return {1, 'C', 1};
    case Paid::kCash:
      return {2, 'E', 2};
    case Paid::kOther:
      break;
  }
  constexpr std::array<Byte, 3> kOtherModes{0, 3, 4};  // transfer, card, direct debit
  return {static_cast<Byte>(sample.Uniform(0, 1) * 3), 'A',
          kOtherModes[static_cast<std::size_t>(sample.Uniform(0, 2))]};
}

Paid PickPaid(SampleContext& sample) {
  const int roll = sample.Uniform(1, 10);
  return roll <= 5 ? Paid::kCheque : roll <= 8 ? Paid::kCash : Paid::kOther;
}

constexpr std::array<std::string_view, 6> kSections{
    "Section A", "Jeunes", "Seniors", "Bienfaiteurs", "Membres actifs", "Section randonn\xE9" "e"};

// The parts are drawn from the last to the first, as g++ evaluated the one expression this
// was before (a literal + a temporary string there made g++ 12 at -O3 warn of an overlapping
// copy that cannot happen): the same seed writes the same numbers.
std::string Phone(SampleContext& sample) {
  std::array<std::string, 5> parts;
  for (std::size_t i = parts.size(); i-- > 2;) parts[i] = Digits(sample.Uniform(0, 99), 2);
  parts[1] = Digits(sample.Uniform(10, 99), 2);
  parts[0] = std::to_string(sample.Uniform(1, 5));
  std::string phone = "0";
  phone += parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    phone += ' ';
    phone += parts[i];
  }
  return phone;
}

void PutRaw(ByteSpan record, const Member& member, std::string_view bytes) {
  PutText(record, member, bytes);
}

void PutByte(ByteSpan record, const Member& member, Byte value) { record[member.offset] = value; }

// One contribution in the layout L of its release; the releases share the member names.
template <typename L>
void FillContribution(SampleContext& sample, std::int64_t index, ByteSpan record) {
  const int year = 1990 + sample.Uniform(0, 9);
  const std::string amount = sample.AmountBytes();
  const std::string_view section = sample.Pick(kSections);
  const PaymentCodes codes = CodesFor(sample, PickPaid(sample));
  PutI16(record, L::ContribWord1, static_cast<std::int16_t>(index));
  PutText(record, L::ContribText1, Digits(index + 100, 6));  // member number
  PutText(record, L::ContribText2, std::to_string(year));
  PutText(record, L::ContribText3, sample.PersonName());
  PutText(record, L::ContribText4, sample.Street());
  PutText(record, L::ContribText5, sample.City());
  PutText(record, L::ContribText6, sample.Uniform(0, 3) == 0 ? "B\xE2timent B" : "");
  PutText(record, L::ContribText7, Phone(sample));
  PutText(record, L::ContribText8, sample.Date(year));
  PutI16(record, L::ContribWord2, static_cast<std::int16_t>(sample.Uniform(1, 12)));
  PutI16(record, L::ContribPairA.offset, static_cast<std::int16_t>(sample.Uniform(1, 28)));
  PutI16(record, L::ContribPairA.offset + 2, static_cast<std::int16_t>(sample.Uniform(1, 12)));
  PutI16(record, L::ContribPairB.offset, 0);
  PutI16(record, L::ContribPairB.offset + 2, static_cast<std::int16_t>(year % 100));
  PutRaw(record, L::ContribValue1, amount);
  PutText(record, L::ContribText9, sample.Uniform(0, 1) == 0 ? "O" : "N");
  PutI16(record, L::ContribWord3, static_cast<std::int16_t>(sample.Uniform(0, 3)));
  if constexpr (requires { L::FormerText; }) PutText(record, L::FormerText, section);
  if constexpr (requires { L::ContribWord4; }) PutI16(record, L::ContribWord4, 0);
  if constexpr (requires { L::MovedText; }) {
    PutByte(record, L::PaymentCode, codes.letter);
    PutText(record, L::MovedText, section);
    PutRaw(record, L::ContribValue2, std::string(8, '\0'));
    PutRaw(record, L::ContribValue3, sample.Uniform(0, 3) == 0 ? sample.AmountBytes() : std::string(8, '\0'));
    PutRaw(record, L::ContribValue4, std::string(8, '\0'));
    PutText(record, L::ContribFlag, sample.Uniform(0, 5) == 0 ? "N" : "O");
    PutRaw(record, L::ContribValue5, amount);
    PutByte(record, L::PaymentModeIndex, codes.modeIndex);
  } else {
    PutByte(record, L::PaymentCode, codes.oldCode);
  }
}


// One payment in the layout L of its release.
template <typename L>
void FillPayment(SampleContext& sample, std::int64_t index, ByteSpan record) {
  const PaymentCodes codes = CodesFor(sample, PickPaid(sample));
  const int year = 1990 + sample.Uniform(0, 9);
  PutRaw(record, L::PaymentValue1, sample.AmountBytes());
  PutI16(record, L::PaymentWord1, static_cast<std::int16_t>(index));
  PutI16(record, L::PaymentWord2, static_cast<std::int16_t>(year));
  PutI16(record, L::PaymentWord3, static_cast<std::int16_t>(sample.Uniform(0, 2)));
  const std::array<int, 3> paidOn{sample.Uniform(1, 28), sample.Uniform(1, 12), year % 100};  // day, month, year
  for (std::size_t k = 0; k < paidOn.size(); ++k) {
    PutI16(record, L::PaymentTripleA.offset + 2 * k, static_cast<std::int16_t>(paidOn[k]));
    PutI16(record, L::PaymentTripleB.offset + 2 * k, 0);
  }
  const std::string amounts = sample.AmountBytes() + std::string(16, '\0');
  PutRaw(record, L::PaymentValues, amounts);
  PutI16(record, L::PaymentWord4, 0);
  if constexpr (requires { L::PaymentModeIndex; }) {
    PutByte(record, L::PaymentCode, codes.letter);
    PutByte(record, L::PaymentModeIndex, codes.modeIndex);
  } else {
    PutByte(record, L::PaymentCode, codes.oldCode);
  }
}


// The payment code of a tax receipt: the older form "NON" (cheque), "NNO" (cash) or "ONN"
// (other), or a letter followed by two spaces, "V" and "T" being kinds the later releases
// keep apart.
constexpr std::array<std::string_view, 3> kOldReceiptCodes{"NON", "NNO", "ONN"};
constexpr std::array<std::string_view, 5> kReceiptLetters{"C  ", "E  ", "V  ", "T  ", "A  "};

// One tax receipt in the layout L of its release.
template <typename L>
void FillTaxReceipt(SampleContext& sample, std::int64_t index, ByteSpan record) {
  const int year = 1990 + sample.Uniform(0, 9);
  PutI16(record, L::ReceiptWord1, static_cast<std::int16_t>(index));
  PutText(record, L::ReceiptText1, Digits(index, 6));  // receipt number
  PutText(record, L::ReceiptText2, std::to_string(year));
  PutText(record, L::ReceiptText3, sample.PersonName());
  PutText(record, L::ReceiptText4, sample.Street());
  PutText(record, L::ReceiptText5, sample.City());
  PutText(record, L::ReceiptText6, sample.Label());
  PutRaw(record, L::ReceiptAmount, sample.AmountBytes());
  PutText(record, L::ReceiptText7, sample.Date(year));
  PutText(record, L::ReceiptText8, sample.Date(year));
  PutText(record, L::ReceiptText9, "");
  if constexpr (requires { L::ReceiptFlag; }) {
    PutText(record, L::ReceiptPaymentCode,
            sample.Uniform(0, 4) == 0 ? sample.Pick(kOldReceiptCodes) : sample.Pick(kReceiptLetters));
    PutText(record, L::ReceiptText10, "Soutien aux activit\xE9s de l'association");
    PutText(record, L::ReceiptText11, "");
    PutText(record, L::ReceiptFlag, sample.Uniform(0, 1) == 0 ? "O" : "N");
  } else {
    PutText(record, L::ReceiptPaymentCode, sample.Pick(kOldReceiptCodes));
  }
}


using FillRecord = void (*)(SampleContext&, std::int64_t, ByteSpan);

// A file of a family, and what fills a record of its layout.
struct FamilyFile {
  FileStem file;
  FillRecord fill;
};

constexpr std::array kContributionFiles{
    FamilyFile{stem::C201_DNM, FillContribution<ContributionC201Record>},
    FamilyFile{stem::C202_DNM, FillContribution<ContributionC202Record>},
    FamilyFile{stem::COTIS_55, FillContribution<Contribution55Record>},
    FamilyFile{stem::COTIS_64, FillContribution<Contribution64Record>},
};
constexpr std::array kPaymentFiles{
    FamilyFile{stem::VERST_55, FillPayment<Payment55Record>},
    FamilyFile{stem::VERST_63, FillPayment<Payment63Record>},
};
constexpr std::array kTaxReceiptFiles{
    FamilyFile{stem::C201_RFI, FillTaxReceipt<TaxReceiptC201Record>},
    FamilyFile{stem::RFISC_80, FillTaxReceipt<TaxReceipt80Record>},
};

// The files of `files` that the sample's version holds, in their order.
template <std::size_t N>
std::vector<const FamilyFile*> HeldFiles(const SampleContext& sample, const std::array<FamilyFile, N>& files) {
  std::vector<const FamilyFile*> held;
  for (const FamilyFile& f : files) {
    if (sample.Holds(f.file)) held.push_back(&f);
  }
  return held;
}

// Writes trade dossier `t`'s file of the family, with the sample's number of records: the
// file the version holds, or, where it holds two, the first in odd trade dossiers and the
// second in even ones.
template <std::size_t N>
void WriteHeld(SampleContext& sample, const std::array<FamilyFile, N>& files, int t) {
  const std::vector<const FamilyFile*> held = HeldFiles(sample, files);
  if (held.empty()) return;
  const FamilyFile& file = *held[held.size() > 1 && t % 2 == 0 ? 1 : 0];
  sample.WriteRecords(sample.TradeDossierFile(file.file, t), file.file.recordLength, sample.Options().records,
                      [&](std::int64_t index, ByteSpan record) { file.fill(sample, index, record); });
}

}  // namespace

void WriteMembershipFiles(SampleContext& sample) {
  for (int t = 1; t <= sample.Options().tradeDossiers; ++t) {
    WriteHeld(sample, kContributionFiles, t);
    WriteHeld(sample, kPaymentFiles, t);
    WriteHeld(sample, kTaxReceiptFiles, t);
  }
}

}  // namespace du::sample
