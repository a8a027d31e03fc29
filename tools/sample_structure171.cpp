// The files the release 17.1 update reads, as the host application of the releases before
// 17.1 wrote them: collections, deposits, payments, contributions and tax receipts of each
// trade dossier, and the dossier's "ECR_PRG." file, each where the layout catalogue says a
// dossier of the sample's version holds it. Members come from the layouts the update
// converts, so the two cannot disagree.
#include <array>
#include <string>

#include "layouts/commercial_records.h"
#include "layouts/entry_records.h"
#include "layouts/membership_records.h"
#include "tools/sample_context.h"

namespace du::sample {
namespace {

// The same letters that CodesFor gives for cheque, cash and other.
constexpr std::array<std::string_view, 3> kPaymentLetters{"C", "E", "A"};
// Both forms of the receipt code, the letter padded with spaces and the three-letter one, each
// three characters long. "OUI" is a value that the older receipt files of the sample do not get.
constexpr std::array<std::string_view, 9> kReceiptPaymentCodes{"C  ", "E  ", "V  ", "T  ", "A  ",
                                                                "NON", "NNO", "ONN", "OUI"};
// Journal codes padded with a space to three characters.
constexpr std::array<std::string_view, 4> kJournalCodes{"VE ", "AC ", "BQ ", "OD "};
constexpr std::array<std::string_view, 2> kYesNo{"O", "N"};
// The length is given because a string_view made from the literal alone would stop at the first
// zero byte and be empty. As a double, these eight bytes are 0.0.
constexpr std::string_view kZeroAmount{"\0\0\0\0\0\0\0\0", 8};

void Put(ByteSpan record, const Member& member, std::string_view bytes) { PutText(record, member, bytes); }

// Stores the low 16 bits. Record indexes pass through here as well: they stand as they are up to
// 32767, and 32768 is stored as -32768.
void PutWord(ByteSpan record, const Member& member, int value) {
  PutI16(record, member, static_cast<std::int16_t>(value));
}

// An array of 16-bit integers or of 8-byte amounts, element after element.
void PutWords(SampleContext& sample, ByteSpan record, const Member& field, int low, int high) {
  // The number of elements comes from the member's length: 6 bytes at offset 20 get words at 20,
  // 22 and 24. The length must be a multiple of 2, or the last word would run past the member.
  // Each element is a draw of its own.
  for (std::size_t at = field.offset; at < field.end(); at += 2) {
    PutI16(record, at, static_cast<std::int16_t>(sample.Uniform(low, high)));
  }
}

// Works as PutWords does, in steps of 8: a member of 24 bytes gets three separate amounts, and its
// length must be a multiple of 8.
void PutAmounts(SampleContext& sample, ByteSpan record, const Member& field) {
  for (std::size_t at = field.offset; at < field.end(); at += 8) PutText(record, at, 8, sample.AmountBytes());
}

// A record number or a reference, negative now and then as old data sometimes holds: the
// value the update must sign-extend.
int Number(SampleContext& sample) {
  // About one in ten is negative, from -500 to -1; the others run from 1 to 3000, and 0 does not
  // occur. -5 is stored as 0xFFFB: sign-extended it stays -5, while zero-extended it would become
  // 65531.
  return sample.Uniform(0, 9) == 0 ? -sample.Uniform(1, 500) : sample.Uniform(1, 3000);
}

// Four digits, so the result also serves as the text of a year member.
int Year(SampleContext& sample) { return sample.Uniform(2008, 2016); }

// Collections and deposits ("RECOU_70.", "ACOMP_70.") share one layout.
void WriteCollections(SampleContext& sample, const std::string& path) {
  using R = Collection70Record;
  // Local names for the members, after what the sample puts there. Offset and length still come
  // from the layout, so a change of the layout carries over.
  constexpr Member kDate = R::CollectionText8;
  constexpr Member kNumber = R::CollectionWord1;
  constexpr Member kReference = R::CollectionText12;
  constexpr Member kWord2 = R::CollectionWord2;
  constexpr Member kWordsA = R::CollectionWordsA;
  constexpr Member kWordsB = R::CollectionWordsB;
  constexpr Member kValues = R::CollectionValues;
  constexpr Member kWord3 = R::CollectionWord3;
  sample.WriteRecords(path, R::kLength, sample.Options().records, [&](std::int64_t i, ByteSpan r) {
    Put(r, kDate, sample.Date(Year(sample)));
    PutWord(r, kNumber, Number(sample));
    Put(r, kReference, "CHQ " + Digits(sample.Uniform(1, 9999999), 7));
    // The record's own index, which lets a record be traced back to its place in the file; the
    // number above it is drawn and may repeat or be negative.
    PutWord(r, kWord2, static_cast<int>(i));
    PutWords(sample, r, kWordsA, 0, 12);
    PutWords(sample, r, kWordsB, 0, 31);
    PutAmounts(sample, r, kValues);
    PutWord(r, kWord3, sample.Uniform(0, 4));
  });
}

// The index goes to PaymentWord2 and a drawn number to PaymentWord1, whereas FillPayment, for the
// earlier layouts, puts the index in PaymentWord1 and the year in PaymentWord2.
void WritePayments(SampleContext& sample, const std::string& path) {
  using R = Payment70Record;
  constexpr Member kAmount = R::PaymentValue1;
  constexpr Member kNumber = R::PaymentWord1;
  constexpr Member kWord2 = R::PaymentWord2;
  constexpr Member kLetter = R::PaymentCode;
  constexpr Member kMode = R::PaymentModeIndex;
  constexpr Member kWord3 = R::PaymentWord3;
  constexpr Member kTripleA = R::PaymentTripleA;
  constexpr Member kTripleB = R::PaymentTripleB;
  constexpr Member kValues = R::PaymentValues;
  constexpr Member kWord4 = R::PaymentWord4;
  constexpr Member kWord5 = R::PaymentWord5;
  sample.WriteRecords(path, R::kLength, sample.Options().records, [&](std::int64_t i, ByteSpan r) {
    Put(r, kAmount, sample.AmountBytes());
    PutWord(r, kNumber, Number(sample));
    PutWord(r, kWord2, static_cast<int>(i));
    // Letter and mode are drawn independently, so a "C" can stand with any mode from 0 to 4.
    // FillPayment takes matching pairs from CodesFor instead.
    Put(r, kLetter, sample.Pick(kPaymentLetters));
    // The mode is a single byte and is set directly: PutWord would also overwrite the byte after
    // it.
    r[kMode.offset] = static_cast<Byte>(sample.Uniform(0, 4));
    PutWord(r, kWord3, sample.Uniform(0, 2));
    // One range serves all the elements of a triple, so these are not dates of day, month and year
    // as FillPayment writes them.
    PutWords(sample, r, kTripleA, 1, 28);
    PutWords(sample, r, kTripleB, 1, 12);
    PutAmounts(sample, r, kValues);
    PutWord(r, kWord4, Number(sample));
    PutWord(r, kWord5, sample.Uniform(0, 1));
  });
}

// Fills a contribution so that the members that belong together agree: the year and the amount are
// drawn once and reused, while the remaining members are drawn one by one.
void WriteContributions(SampleContext& sample, const std::string& path) {
  using R = Contribution73Record;
  constexpr Member kMember = R::ContribWord1;
  constexpr Member kMemberCode = R::ContribText1;
  constexpr Member kYear = R::ContribText2;
  constexpr Member kName = R::ContribText3;
  constexpr Member kStreet = R::ContribText4;
  constexpr Member kCity = R::ContribText6;
  constexpr Member kPhone = R::ContribText7;
  constexpr Member kDate = R::ContribText8;
  constexpr Member kLetter = R::PaymentCode;
  constexpr Member kWord2 = R::ContribWord2;
  constexpr Member kPairA = R::ContribPairA;
  constexpr Member kPairB = R::ContribPairB;
  constexpr Member kAmount = R::ContribValue1;
  constexpr Member kText9 = R::ContribText9;
  constexpr Member kWord3 = R::ContribWord3;
  constexpr Member kWord4 = R::ContribWord4;
  constexpr Member kLabel = R::MovedText;
  constexpr Member kValue2 = R::ContribValue2;
  constexpr Member kValue3 = R::ContribValue3;
  constexpr Member kValue4 = R::ContribValue4;
  constexpr Member kFlag = R::ContribFlag;
  constexpr Member kAmountCopy = R::ContribValue5;
  constexpr Member kMode = R::PaymentModeIndex;
  sample.WriteRecords(path, R::kLength, sample.Options().records, [&](std::int64_t i, ByteSpan r) {
    // Used for both the year member and the date, so a contribution of 2012 is also dated in 2012.
    const int year = Year(sample);
    // Kept in a variable because it is written twice, to kAmount and kAmountCopy; a second call
    // would draw another amount and the two would differ.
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
    // About one record in four has an amount here, and only those draw one. The values before and
    // after it are zero in every record.
    Put(r, kValue3, sample.Uniform(0, 3) == 0 ? sample.AmountBytes() : std::string(kZeroAmount));
    Put(r, kValue4, kZeroAmount);
    Put(r, kFlag, "O");
    Put(r, kAmountCopy, amount);
    r[kMode.offset] = static_cast<Byte>(sample.Uniform(0, 4));
  });
}

// The year is drawn once per receipt, and the year member and all four dates are made from it. The
// dates are separate calls, so nothing here puts them in order within the year.
void WriteTaxReceipts(SampleContext& sample, const std::string& path) {
  using R = TaxReceipt73Record;
  constexpr Member kNumber = R::ReceiptWord1;
  constexpr Member kDate = R::ReceiptText1;
  constexpr Member kYear = R::ReceiptText2;
  constexpr Member kName = R::ReceiptText3;
  constexpr Member kStreet = R::ReceiptText4;
  constexpr Member kCity = R::ReceiptText6;
  constexpr Member kAmount = R::ReceiptAmount;
  constexpr Member kPaymentCode = R::ReceiptPaymentCode;
  constexpr Member kPaidOn = R::ReceiptText7;
  constexpr Member kIssuedOn = R::ReceiptText8;
  constexpr Member kText9 = R::ReceiptText9;
  constexpr Member kLabel = R::ReceiptText10;
  constexpr Member kFlag = R::ReceiptFlag;
  sample.WriteRecords(path, R::kLength, sample.Options().records, [&](std::int64_t i, ByteSpan r) {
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
    // Old and new forms of the code are mixed within one file, so a reader of it has to cope with
    // both.
    Put(r, kPaymentCode, sample.Pick(kReceiptPaymentCodes));
    Put(r, kText9, sample.Date(year));
    Put(r, kLabel, sample.Label());
    Put(r, kFlag, sample.Pick(kYesNo));
  });
}

void WriteEntryPrg(SampleContext& sample, const std::string& path) {
  using R = EntryPrgRecord;
  constexpr Member kFlag = R::PrgFlag;
  constexpr Member kWord1 = R::PrgWord1;
  constexpr Member kWord2 = R::PrgWord2;
  constexpr Member kCode = R::PrgCode;
  constexpr Member kValue = R::PrgValue;
  // The index is left unnamed because no member of this record holds it.
  sample.WriteRecords(path, R::kLength, sample.Options().records, [&](std::int64_t, ByteSpan r) {
    Put(r, kFlag, sample.Pick(kYesNo));
    PutWord(r, kWord1, Number(sample));
    PutWord(r, kWord2, sample.Uniform(1, 12));
    Put(r, kCode, sample.Pick(kJournalCodes));
    Put(r, kValue, sample.AmountBytes());
  });
}

}  // namespace

// Each file is tested on its own, since a version may hold some of them and not others. The
// writers share the sample's draws, so their order is part of what a seed gives.
void WriteStructure171Inputs(SampleContext& sample) {
  for (int t = 1; t <= sample.Options().tradeDossiers; ++t) {
    // One writer serves both files because they have the same layout; the content differs, as each
    // call draws afresh.
    for (const FileStem& file : {stem::RECOU_70, stem::ACOMP_70}) {
      if (sample.Holds(file)) WriteCollections(sample, sample.TradeDossierFile(file, t));
    }
    if (sample.Holds(stem::VERST_70)) WritePayments(sample, sample.TradeDossierFile(stem::VERST_70, t));
    if (sample.Holds(stem::COTIS_73)) WriteContributions(sample, sample.TradeDossierFile(stem::COTIS_73, t));
    if (sample.Holds(stem::RFISC_73)) WriteTaxReceipts(sample, sample.TradeDossierFile(stem::RFISC_73, t));
  }
  // Stands outside the loop because this file belongs to the dossier itself: it is written once,
  // even when there are no trade dossiers.
  if (sample.Holds(stem::ECR_PRG)) WriteEntryPrg(sample, sample.DossierFile(stem::ECR_PRG));
}

}  // namespace du::sample
