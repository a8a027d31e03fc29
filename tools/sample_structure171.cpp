// The files the release 17.1 update reads, as the host application of the releases before
// 17.1 wrote them: collections, deposits, payments, contributions and tax receipts of each
// trade dossier, and the dossier's "ECR_PRG." file. Member positions come from the update's
// own mapping tables, so the two cannot disagree.
#include <array>
#include <string>

#include "structure171/mappings17.h"
#include "tools/sample_context.h"

namespace du::sample {
namespace {

constexpr int kFirstVersionOf70Files = 65;   // "RECOU_70.", "ACOMP_70.", "VERST_70."
constexpr int kFirstVersionOf73Files = 120;  // "COTIS_73.", "RFISC_73."
constexpr int kFirstVersionOf171 = 171;

constexpr std::array<std::string_view, 3> kPaymentLetters{"C", "E", "A"};
constexpr std::array<std::string_view, 9> kReceiptPaymentCodes{"C  ", "E  ", "V  ", "T  ", "A  ",
                                                                "NON", "NNO", "ONN", "OUI"};
constexpr std::array<std::string_view, 4> kJournalCodes{"VE ", "AC ", "BQ ", "OD "};
constexpr std::array<std::string_view, 2> kYesNo{"O", "N"};
constexpr std::string_view kZeroAmount{"\0\0\0\0\0\0\0\0", 8};

void Put(ByteSpan record, const Field& field, std::string_view bytes) {
  PutText(record, field.offset, field.form.width, bytes);
}

void PutWord(ByteSpan record, const Field& field, int value) {
  PutI16(record, field.offset, static_cast<std::int16_t>(value));
}

// An array of 16-bit integers or of 8-byte amounts, element after element.
void PutWords(SampleContext& sample, ByteSpan record, const Field& field, int low, int high) {
  for (std::size_t at = field.offset; at < field.end(); at += 2) {
    PutI16(record, at, static_cast<std::int16_t>(sample.Uniform(low, high)));
  }
}

void PutAmounts(SampleContext& sample, ByteSpan record, const Field& field) {
  for (std::size_t at = field.offset; at < field.end(); at += 8) PutText(record, at, 8, sample.AmountBytes());
}

// A record number or a reference, negative now and then as old data sometimes holds: the
// value the update must sign-extend.
int Number(SampleContext& sample) {
  return sample.Uniform(0, 9) == 0 ? -sample.Uniform(1, 500) : sample.Uniform(1, 3000);
}

int Year(SampleContext& sample) { return sample.Uniform(2008, 2016); }

// Collections and deposits ("RECOU_70.", "ACOMP_70.") share one layout.
void WriteCollections(SampleContext& sample, const std::string& path) {
  constexpr const MappingTable& t = kCollection70ToCollection17;
  constexpr Field kDate = OldField(t, "CollectionText8");
  constexpr Field kNumber = OldField(t, "CollectionWord1");
  constexpr Field kReference = OldField(t, "CollectionText12");
  constexpr Field kWord2 = OldField(t, "CollectionWord2");
  constexpr Field kWordsA = OldField(t, "CollectionWordsA");
  constexpr Field kWordsB = OldField(t, "CollectionWordsB");
  constexpr Field kValues = OldField(t, "CollectionValues");
  constexpr Field kWord3 = OldField(t, "CollectionWord3");
  sample.WriteRecords(path, t.oldLength, sample.Options().records, [&](std::int64_t i, ByteSpan r) {
    Put(r, kDate, sample.Date(Year(sample)));
    PutWord(r, kNumber, Number(sample));
    Put(r, kReference, "CHQ " + Digits(sample.Uniform(1, 9999999), 7));
    PutWord(r, kWord2, static_cast<int>(i));
    PutWords(sample, r, kWordsA, 0, 12);
    PutWords(sample, r, kWordsB, 0, 31);
    PutAmounts(sample, r, kValues);
    PutWord(r, kWord3, sample.Uniform(0, 4));
  });
}

void WritePayments(SampleContext& sample, const std::string& path) {
  constexpr const MappingTable& t = kPayment70ToPayment17;
  constexpr Field kAmount = OldField(t, "PaymentValue1");
  constexpr Field kNumber = OldField(t, "PaymentWord1");
  constexpr Field kWord2 = OldField(t, "PaymentWord2");
  constexpr Field kLetter = OldField(t, "PaymentCode");
  constexpr Field kMode = OldField(t, "PaymentModeIndex");
  constexpr Field kWord3 = OldField(t, "PaymentWord3");
  constexpr Field kTripleA = OldField(t, "PaymentTripleA");
  constexpr Field kTripleB = OldField(t, "PaymentTripleB");
  constexpr Field kValues = OldField(t, "PaymentValues");
  constexpr Field kWord4 = OldField(t, "PaymentWord4");
  constexpr Field kWord5 = OldField(t, "PaymentWord5");
  sample.WriteRecords(path, t.oldLength, sample.Options().records, [&](std::int64_t i, ByteSpan r) {
    Put(r, kAmount, sample.AmountBytes());
    PutWord(r, kNumber, Number(sample));
    PutWord(r, kWord2, static_cast<int>(i));
    Put(r, kLetter, sample.Pick(kPaymentLetters));
    r[kMode.offset] = static_cast<Byte>(sample.Uniform(0, 4));
    PutWord(r, kWord3, sample.Uniform(0, 2));
    PutWords(sample, r, kTripleA, 1, 28);
    PutWords(sample, r, kTripleB, 1, 12);
    PutAmounts(sample, r, kValues);
    PutWord(r, kWord4, Number(sample));
    PutWord(r, kWord5, sample.Uniform(0, 1));
  });
}

void WriteContributions(SampleContext& sample, const std::string& path) {
  constexpr const MappingTable& t = kContribution73ToContribution17;
  constexpr Field kMember = OldField(t, "ContribWord1");
  constexpr Field kMemberCode = OldField(t, "ContribText1");
  constexpr Field kYear = OldField(t, "ContribText2");
  constexpr Field kName = OldField(t, "ContribText3");
  constexpr Field kStreet = OldField(t, "ContribText4");
  constexpr Field kCity = OldField(t, "ContribText6");
  constexpr Field kPhone = OldField(t, "ContribText7");
  constexpr Field kDate = OldField(t, "ContribText8");
  constexpr Field kLetter = OldField(t, "PaymentCode");
  constexpr Field kWord2 = OldField(t, "ContribWord2");
  constexpr Field kPairA = OldField(t, "ContribPairA");
  constexpr Field kPairB = OldField(t, "ContribPairB");
  constexpr Field kAmount = OldField(t, "ContribValue1");
  constexpr Field kText9 = OldField(t, "ContribText9");
  constexpr Field kWord3 = OldField(t, "ContribWord3");
  constexpr Field kWord4 = OldField(t, "ContribWord4");
  constexpr Field kLabel = OldField(t, "MovedText");
  constexpr Field kValue2 = OldField(t, "ContribValue2");
  constexpr Field kValue3 = OldField(t, "ContribValue3");
  constexpr Field kValue4 = OldField(t, "ContribValue4");
  constexpr Field kFlag = OldField(t, "ContribFlag");
  constexpr Field kAmountCopy = OldField(t, "ContribValue5");
  constexpr Field kMode = OldField(t, "PaymentModeIndex");
  sample.WriteRecords(path, t.oldLength, sample.Options().records, [&](std::int64_t i, ByteSpan r) {
    const int year = Year(sample);
    const std::string amount = sample.AmountBytes();
    PutWord(r, kMember, static_cast<int>(i));
    Put(r, kMemberCode, "A" + Digits(i, 5));
    Put(r, kYear, std::to_string(year));
    Put(r, kName, sample.PersonName());
    Put(r, kStreet, sample.Street());
    Put(r, kCity, sample.City());
    Put(r, kPhone, "01 " + Digits(sample.Uniform(0, 99), 2) + " " + Digits(sample.Uniform(0, 99), 2) + " " +
                       Digits(sample.Uniform(0, 99), 2) + " " + Digits(sample.Uniform(0, 99), 2));
    Put(r, kDate, sample.Date(year));
    Put(r, kLetter, sample.Pick(kPaymentLetters));
    PutWord(r, kWord2, sample.Uniform(0, 3));
    PutWords(sample, r, kPairA, 1, 12);
    PutWords(sample, r, kPairB, 1, 12);
    Put(r, kAmount, amount);
    Put(r, kText9, sample.Pick(kYesNo));
    PutWord(r, kWord3, Number(sample));
    PutWord(r, kWord4, sample.Uniform(0, 5));
    Put(r, kLabel, sample.Label());
    Put(r, kValue2, kZeroAmount);
    Put(r, kValue3, sample.Uniform(0, 3) == 0 ? sample.AmountBytes() : std::string(kZeroAmount));
    Put(r, kValue4, kZeroAmount);
    Put(r, kFlag, "O");
    Put(r, kAmountCopy, amount);
    r[kMode.offset] = static_cast<Byte>(sample.Uniform(0, 4));
  });
}

void WriteTaxReceipts(SampleContext& sample, const std::string& path) {
  constexpr const MappingTable& t = kTaxReceipt73ToTaxReceipt17;
  constexpr Field kNumber = OldField(t, "ReceiptWord1");
  constexpr Field kDate = OldField(t, "ReceiptText1");
  constexpr Field kYear = OldField(t, "ReceiptText2");
  constexpr Field kName = OldField(t, "ReceiptText3");
  constexpr Field kStreet = OldField(t, "ReceiptText4");
  constexpr Field kCity = OldField(t, "ReceiptText6");
  constexpr Field kAmount = OldField(t, "ReceiptAmounts");
  constexpr Field kPaymentCode = OldKeyField(t, "ReceiptAmounts");
  constexpr Field kPaidOn = OldField(t, "ReceiptText7");
  constexpr Field kIssuedOn = OldField(t, "ReceiptText8");
  constexpr Field kText9 = OldField(t, "ReceiptText9");
  constexpr Field kLabel = OldField(t, "ReceiptText10");
  constexpr Field kFlag = OldField(t, "ReceiptFlag");
  sample.WriteRecords(path, t.oldLength, sample.Options().records, [&](std::int64_t i, ByteSpan r) {
    const int year = Year(sample);
    PutWord(r, kNumber, static_cast<int>(i));
    Put(r, kDate, sample.Date(year));
    Put(r, kYear, std::to_string(year));
    Put(r, kName, sample.PersonName());
    Put(r, kStreet, sample.Street());
    Put(r, kCity, sample.City());
    Put(r, kAmount, sample.AmountBytes());
    Put(r, kPaidOn, sample.Date(year));
    Put(r, kIssuedOn, sample.Date(year));
    Put(r, kPaymentCode, sample.Pick(kReceiptPaymentCodes));
    Put(r, kText9, sample.Date(year));
    Put(r, kLabel, sample.Label());
    Put(r, kFlag, sample.Pick(kYesNo));
  });
}

void WriteEntryPrg(SampleContext& sample, const std::string& path) {
  constexpr const MappingTable& t = kEntryPrgToEntryPrg17;
  constexpr Field kFlag = OldField(t, "PrgFlag");
  constexpr Field kWord1 = OldField(t, "PrgWord1");
  constexpr Field kWord2 = OldField(t, "PrgWord2");
  constexpr Field kCode = OldField(t, "PrgCode");
  constexpr Field kValue = OldField(t, "PrgValue");
  sample.WriteRecords(path, t.oldLength, sample.Options().records, [&](std::int64_t, ByteSpan r) {
    Put(r, kFlag, sample.Pick(kYesNo));
    PutWord(r, kWord1, Number(sample));
    PutWord(r, kWord2, sample.Uniform(1, 12));
    Put(r, kCode, sample.Pick(kJournalCodes));
    Put(r, kValue, sample.AmountBytes());
  });
}

}  // namespace

void WriteStructure171Inputs(SampleContext& sample) {
  const int version = sample.Version();
  if (version >= kFirstVersionOf171) return;
  for (int t = 1; t <= sample.Options().tradeDossiers; ++t) {
    if (version >= kFirstVersionOf70Files) {
      WriteCollections(sample, sample.TradeDossierFile(stem::RECOU_70, t));
      WriteCollections(sample, sample.TradeDossierFile(stem::ACOMP_70, t));
      WritePayments(sample, sample.TradeDossierFile(stem::VERST_70, t));
    }
    if (version >= kFirstVersionOf73Files) {
      WriteContributions(sample, sample.TradeDossierFile(stem::COTIS_73, t));
      WriteTaxReceipts(sample, sample.TradeDossierFile(stem::RFISC_73, t));
    }
  }
  WriteEntryPrg(sample, sample.DossierFile(stem::ECR_PRG));
}

}  // namespace du::sample
