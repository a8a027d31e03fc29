// The release 17.1 record conversions, byte for byte: each old record is built member by
// member in the test, and the expected new record is written out the same way.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/errors.h"
#include "conversions/convert_record_file.h"
#include "conversions/rule_engine.h"
#include "conversions/tables_171.h"
#include "tests/test_support.h"

namespace du {
namespace {

using test::ByteString;
using test::DossierFixture;
using test::FileExists;
using test::I16;
using test::I32;
using test::ReadFile;
using test::Repeat;
using test::WriteFile;

// Three recognisable 8-byte values: 10000.0, a negative scaled currency, and a NaN pattern
// that any conversion through a floating-point type would disturb.
const ByteString kValueA("\x00\x00\x00\x00\x00\x88\xC3\x40", 8);
// The length is given because the literal holds zero bytes, at which a string built from the
// pointer alone would stop: here after the two bytes 10 27.
const ByteString kValueB("\x10\x27\x00\x00\x00\x00\xF0\xFF", 8);
const ByteString kValueC("\x01\x00\x00\x00\x00\x00\xF8\x7F", 8);
const ByteString kZero8(8, '\0');

// Called with a count, this builds expected bytes. The calls on a Member below are the table rule
// of the same name, picked by the argument's type.
ByteString Spaces(std::size_t count) { return ByteString(count, ' '); }

// The conversions of one exercise, of one trade dossier, and of the dossier.
void ConvertEntriesTo17(StagedDossier& dossier, int exercise) {
  // The exercise number becomes part of the file names: exercise 7 reads "ECR13-7.ABC" and writes
  // "ECR17-7.ABC". A conversion whose old file is missing still runs and leaves an empty new file.
  const StepScope where = StepScope::OfExercise(exercise, {});
  ConvertRecordFile(dossier, stem::ECR13, stem::ECR17, where, kEntry13To17);
  ConvertRecordFile(dossier, stem::LGN71, stem::LGN17, where, kEntryLine71To17);
}
void ConvertCollectionsTo17(StagedDossier& dossier, const StepScope& where) {
  ConvertRecordFile(dossier, stem::RECOU_70, stem::RECOU_17, where, kCollection70To17);
  ConvertRecordFile(dossier, stem::ACOMP_70, stem::ACOMP_17, where, kCollection70To17);
}
void ConvertPaymentsTo17(StagedDossier& dossier, const StepScope& where) {
  ConvertRecordFile(dossier, stem::VERST_70, stem::VERST_17, where, kPayment70To17);
}
void ConvertContributionsTo17(StagedDossier& dossier, const StepScope& where) {
  ConvertRecordFile(dossier, stem::COTIS_73, stem::COTIS_17, where, kContribution73To17);
}
void ConvertTaxReceiptsTo17(StagedDossier& dossier, const StepScope& where) {
  ConvertRecordFile(dossier, stem::RFISC_73, stem::RFISC_17, where, kTaxReceipt73To17);
}
void ConvertEntryPrgTo17(StagedDossier& dossier) {
  ConvertRecordFile(dossier, stem::ECR_PRG, stem::ECRPR_17, StepScope::WholeDossier(), kEntryPrgTo17);
}

// ---------------------------------------------------------------- the table check

constexpr Member kOldWord{"OldWord", 0, 2, MemberKind::kInt16};
// A member is a name, an offset counted from 0, a length and a form. This one covers the same two
// bytes as kOldWord in another form, so a table can be wrong by form alone.
constexpr Member kOldText{"OldText", 0, 2, MemberKind::kText};
constexpr Member kOldLong{"OldLong", 0, 4, MemberKind::kInt32};
constexpr Member kOldText4{"OldText4", 0, 4, MemberKind::kText};
constexpr Member kOldPastTheEnd{"OldPastTheEnd", 2, 2, MemberKind::kInt16};
constexpr Member kNewWord{"NewWord", 0, 2, MemberKind::kInt16};
constexpr Member kNewLong{"NewLong", 0, 4, MemberKind::kInt32};
constexpr Member kNewText{"NewText", 0, 2, MemberKind::kText};
constexpr Member kNewTextAt1{"NewTextAt1", 1, 2, MemberKind::kText};
constexpr Member kNewTextAt4{"NewTextAt4", 4, 2, MemberKind::kText};
constexpr Member kCodeAt2{"CodeAt2", 2, 3, MemberKind::kText};

constexpr std::array kSoundRules{WidenTo32(kNewLong, kOldWord), Spaces(kNewTextAt4)};
// Serves two tables below: with 4 new bytes it leaves new bytes 2-3 unset, with 4 old bytes it
// leaves old bytes 2-3 unread.
constexpr std::array kLeavesAGap{Copy(kNewWord, kOldWord)};
constexpr std::array kSetsTwice{Copy(kNewWord, kOldWord), Spaces(kNewTextAt1)};
constexpr std::array kReadsPastTheEnd{Copy(kNewWord, kOldPastTheEnd)};
constexpr std::array kCopiesAcrossForms{Copy(kNewWord, kOldText)};
constexpr std::array kWidensA32BitInteger{WidenTo32(kNewLong, kOldLong)};
constexpr std::array kNarrowsAText{WidenText(kNewText, kOldText4)};
constexpr std::array kKeyOutsideASplit{Rule{RuleKind::kCopy, kNewWord, kOldWord, kCodeAt2}};
constexpr std::array kReadsTwice{Copy(kNewWord, kOldWord), Copy(kNewTextAt4, kOldText)};
constexpr Member kNewGap{"NewGap", 2, 2, MemberKind::kText};
constexpr Member kOldRest{"OldRest", 2, 2, MemberKind::kBlock};
// The six new bytes are set in three parts: 0-1 by the first copy, 4-5 by the second, 2-3 by the
// spaces. Again marks the second reading of old bytes 0-1 as meant.
constexpr std::array kReadsAgain{Copy(kNewWord, kOldWord), Again(Copy(kNewTextAt4, kOldText)), Spaces(kNewGap)};
constexpr std::array kDropsWhatItReads{Copy(kNewWord, kOldWord), Drop(kOldWord)};
constexpr std::array kDropsTheRest{Copy(kNewWord, kOldWord), Drop(kOldRest)};

// These are checked at compile time, so a change that makes the check accept or refuse one of
// these tables differently stops the build.
static_assert(MapsEveryByteOnce(RecordTable{2, 6, kSoundRules}));
static_assert(!MapsEveryByteOnce(RecordTable{2, 4, kLeavesAGap}));   // new bytes 2-3 set by nobody
static_assert(!MapsEveryByteOnce(RecordTable{2, 3, kSetsTwice}));    // new byte 1 set twice
static_assert(!MapsEveryByteOnce(RecordTable{3, 2, kReadsPastTheEnd}));
static_assert(!MapsEveryByteOnce(RecordTable{4, 2, kLeavesAGap}));   // old bytes 2-3 read by nobody
static_assert(!MapsEveryByteOnce(RecordTable{2, 2, kCopiesAcrossForms}));
static_assert(!MapsEveryByteOnce(RecordTable{4, 4, kWidensA32BitInteger}));
static_assert(!MapsEveryByteOnce(RecordTable{4, 2, kNarrowsAText}));
static_assert(!MapsEveryByteOnce(RecordTable{5, 2, kKeyOutsideASplit}));
static_assert(!MapsEveryByteOnce(RecordTable{2, 6, kReadsTwice}));  // old bytes 0-1 read by two rules
static_assert(MapsEveryByteOnce(RecordTable{2, 6, kReadsAgain}));   // unless the second says so
static_assert(!MapsEveryByteOnce(RecordTable{2, 2, kDropsWhatItReads}));
static_assert(MapsEveryByteOnce(RecordTable{4, 2, kDropsTheRest}));
// A resize inserts its fill inside the old record or after it, never before byte 1 or past the end.
static_assert(MapsEveryByteOnce(FileResize{stem::S_VRN_CA, stem::CPT_A_71, 34, kSpace}));
// Positions count from 1, and 34 is the place right after the last old byte; 35 would leave a gap
// behind the old record.
static_assert(!MapsEveryByteOnce(FileResize{stem::S_VRN_CA, stem::CPT_A_71, 35, kSpace}));
static_assert(!MapsEveryByteOnce(FileResize{stem::S_VRN_CA, stem::CPT_A_71, 0, kSpace}));
static_assert(!MapsEveryByteOnce(FileResize{stem::CPT_A_71, stem::S_VRN_CA, 1, kSpace}));
static_assert(!MapsEveryByteOnce(FileResize{stem::S_VRN_CA, stem::CLIEN_55, 1, kSpace}));  // another scope

TEST(CompiledTable, RefusesATableThatDoesNotMapEveryByteOnce) {
  // The constructor makes the check at run time too, so a table that no static_assert covers is
  // still refused before it can be applied.
  EXPECT_THROW(CompiledTable(RecordTable{2, 3, kSetsTwice}), std::logic_error);
  const CompiledTable table(RecordTable{2, 6, kSoundRules});
  const ByteString old = I16(-300);
  std::array<Byte, 6> record{};
  // -300 is D4 FE in the old record and D4 FE FF FF in the new one: the sign fills the two upper
  // bytes. The two spaces follow.
  table.Apply(AsBytes(old), record);
  EXPECT_EQ(ByteString(record.begin(), record.end()), I32(-300) + "  ");
}

TEST(CompiledTable, AppliesEveryKindOfRule) {
  static constexpr Member kA{"A", 0, 2, MemberKind::kText};
  static constexpr Member kB{"B", 2, 4, MemberKind::kText};
  static constexpr Member kC{"C", 6, 1, MemberKind::kBlock};
  static constexpr Member kD{"D", 7, 3, MemberKind::kText};
  static constexpr Member kE{"E", 10, 2, MemberKind::kBlock};
  static constexpr Member kF{"F", 2, 4, MemberKind::kBlock};
  // An offset counts in the new or the old record by the member's place in the rule, so kA serves
  // as both, and kB and kF can both start at 2. On "xy1234": "xy" goes to 0-1, "xy" and two spaces
  // to 2-5, a zero byte to 6, "O" and two spaces to 7-9, AB twice to 10-11, and "1234" is dropped.
  static constexpr std::array rules{Copy(kA, kA), Again(WidenText(kB, kA)), Zeros(kC), Constant(kD, "O"),
                                    Fill(kE, Byte{0xAB}), Drop(kF)};
  static_assert(MapsEveryByteOnce(RecordTable{6, 12, rules}));
  const CompiledTable table(RecordTable{6, 12, rules});
  const ByteString old = "xy1234";
  std::array<Byte, 12> record{};
  // Filled with a byte that the expected record does not hold, so a byte that no rule sets shows
  // up.
  record.fill(Byte{'?'});
  table.Apply(AsBytes(old), record);
  EXPECT_EQ(ByteString(record.begin(), record.end()), ByteString("xyxy  ") + ByteString(1, '\0') + "O  \xAB\xAB");
}

TEST(ConvertRecordFile, RefusesAMappingOfOtherRecordLengths) {
  DossierFixture fixture;
  // The lengths passed in say 3 to 6 while the table says 2 to 6. The mismatch must be found
  // before the new file is created.
  EXPECT_THROW(ConvertRecordFile(fixture.Steps(), fixture.File("OLD"), 3, fixture.File("NEW"), 6,
                                 RecordTable{2, 6, kSoundRules}),
               std::logic_error);
  EXPECT_FALSE(FileExists(fixture.File("NEW")));
}

// ---------------------------------------------------------------- entries and entry lines

ByteString Entry13(std::int16_t word3, std::int16_t word4, const ByteString& v1, const ByteString& v2) {
  // 87 bytes: 66 up to the end of the 45-byte label, the two words at 66 and 68, a letter at 70,
  // and the 8-byte values at 71 and 79. The tests cut records at these offsets, so a change of
  // layout here must be followed there.
  return test::Text("E0000042", 8) + I16(12) + test::Text("VE21-0042", 9) + I16(-7) + test::Text("Cotisation annuelle", 45) +
         I16(word3) + I16(word4) + "O" + v1 + v2;
}

TEST(EntriesTo17, WidensTheTwoWordsAfterTheLabelAndMovesTheRestBitForBit) {
  DossierFixture fixture;
  const ByteString first = Entry13(300, -1, kValueA, kValueB);
  const ByteString second = Entry13(-32768, 32767, kValueC, kZero8);
  WriteFile(fixture.File("ECR13-7.ABC"), first + second + "X");  // 175 bytes: 2 records and one byte

  ConvertEntriesTo17(fixture.Steps(), 7);

  const ByteString head = first.substr(0, 66);
  // The two words grow from 4 bytes to 8, so a record goes from 87 to 91. 300 is 2C 01 and gains
  // two zero bytes; -32768 is 00 80 and gains FF FF. The ends of the 16-bit range tell sign
  // extension from zero extension.
  EXPECT_EQ(ReadFile(fixture.File("ECR17-7.ABC")),
            head + ByteString("\x2C\x01\x00\x00", 4) + "\xFF\xFF\xFF\xFF" + "O" + kValueA + kValueB +
            head + ByteString("\x00\x80\xFF\xFF", 4) + ByteString("\xFF\x7F\x00\x00", 4) + "O" + kValueC + kZero8);
  EXPECT_FALSE(FileExists(fixture.File("ECR13-7.ABC")));
  // The line file was missing: an empty new file, and no old file left behind.
  EXPECT_EQ(ReadFile(fixture.File("LGN17-7.ABC")), "");
  EXPECT_FALSE(FileExists(fixture.File("LGN71-7.ABC")));
}

TEST(EntriesTo17, WidensTheEntryNumberOfEachLine) {
  DossierFixture fixture;
  // The old line takes the number as a 16-bit integer, the new one as four bytes written out, so
  // the expected widening rests on no helper. A line grows from 90 bytes to 92.
  const auto line71 = [](std::int16_t entryNumber) {
    return I16(entryNumber) + I16(3) + I16(-4) + test::Text("01/02/21", 8) + kValueA + kValueB + "VE " + I16(5) +
           I16(6) + test::Text("Don manuel", 45) + kValueC;
  };
  const auto line17 = [](const ByteString& entryNumber) {
    return entryNumber + I16(3) + I16(-4) + test::Text("01/02/21", 8) + kValueA + kValueB + "VE " + I16(5) + I16(6) +
           test::Text("Don manuel", 45) + kValueC;
  };
  WriteFile(fixture.File("LGN71-12.ABC"), line71(32767) + line71(0) + line71(-2));

  ConvertEntriesTo17(fixture.Steps(), 12);

  EXPECT_EQ(ReadFile(fixture.File("LGN17-12.ABC")),
            line17(ByteString("\xFF\x7F\x00\x00", 4)) + line17(ByteString(4, '\0')) + line17("\xFE\xFF\xFF\xFF"));
  EXPECT_EQ(ReadFile(fixture.File("ECR17-12.ABC")), "");
  EXPECT_FALSE(FileExists(fixture.File("LGN71-12.ABC")));
}

TEST(EntriesTo17, ConvertsAnEntryFileOfMoreThan32767Records) {
  DossierFixture fixture;
  // Past the largest signed 16-bit value, so a record count or index kept in 16 bits would
  // overflow before the last record.
  constexpr std::size_t kCount = 33000;
  ByteString old;
  old.reserve(kCount * 87);
  for (std::size_t i = 1; i <= kCount; ++i) {
    ByteString record = Entry13(static_cast<std::int16_t>(i % 1000), -1, kValueA, kValueB);
    const std::string number = std::to_string(i);
    // Writes the number right-aligned into the first 8 bytes: 33000 has five digits and replaces
    // bytes 3-7, which turns "E0000042" into "E0033000". That lets the check below recognise the
    // last record.
    record.replace(8 - number.size(), number.size(), number);
    old += record;
  }
  WriteFile(fixture.File("ECR13-1.ABC"), old);

  ConvertEntriesTo17(fixture.Steps(), 1);

  const ByteString converted = ReadFile(fixture.File("ECR17-1.ABC"));
  ASSERT_EQ(converted.size(), kCount * 91);
  const ByteString last = converted.substr((kCount - 1) * 91);
  EXPECT_EQ(last.substr(0, 8), "E0033000");
  EXPECT_EQ(last.substr(66, 8), I32(33000 % 1000) + I32(-1));
  // What follows the two words has moved by 4, so the second value is at 83 where the old record
  // had it at 79.
  EXPECT_EQ(last.substr(83), kValueB);
}

// ---------------------------------------------------------------- collections, deposits, payments

ByteString Collection70(std::int16_t word1) {
  return test::Text("15/03/21", 8) + I16(word1) + test::Text("CHQ 0012345", 12) + I16(4) + I16(1) + I16(2) + I16(3) +
         I16(-4) + I16(-5) + I16(-6) + kValueA + kValueB + kValueC + I16(9);
}

// Takes word1 as its new bytes, so each test states the widened form itself. The old 62 bytes grow
// by 2 for the word and by 40 for the spaces, to 104.
ByteString Collection17(const ByteString& word1) {
  return test::Text("15/03/21", 8) + word1 + test::Text("CHQ 0012345", 12) + I16(4) + I16(1) + I16(2) + I16(3) + I16(-4) +
         I16(-5) + I16(-6) + kValueA + kValueB + kValueC + I16(9) + Spaces(40);
}

TEST(CollectionsTo17, WidenTheFirstWordAndAppendFortySpaces) {
  DossierFixture fixture;
  WriteFile(fixture.File("RECOU_70.001"), Collection70(-3) + Collection70(7));
  WriteFile(fixture.File("ACOMP_70.001"), Collection70(7));

  ConvertCollectionsTo17(fixture.Steps(), DossierFixture::TradeDossier("001"));

  EXPECT_EQ(ReadFile(fixture.File("RECOU_17.001")),
            Collection17("\xFD\xFF\xFF\xFF") + Collection17(ByteString("\x07\x00\x00\x00", 4)));
  EXPECT_EQ(ReadFile(fixture.File("ACOMP_17.001")), Collection17(ByteString("\x07\x00\x00\x00", 4)));
  EXPECT_FALSE(FileExists(fixture.File("RECOU_70.001")));
  EXPECT_FALSE(FileExists(fixture.File("ACOMP_70.001")));
}

TEST(CollectionsTo17, AMissingDepositFileGivesAnEmptyNewOne) {
  DossierFixture fixture;
  WriteFile(fixture.File("RECOU_70.001"), Collection70(1));

  ConvertCollectionsTo17(fixture.Steps(), DossierFixture::TradeDossier("001"));

  EXPECT_EQ(ReadFile(fixture.File("RECOU_17.001")), Collection17(I32(1)));
  EXPECT_EQ(ReadFile(fixture.File("ACOMP_17.001")), "");
  EXPECT_FALSE(FileExists(fixture.File("ACOMP_70.001")));
}

TEST(PaymentsTo17, WidenTheTwoWordsSignExtendedAndKeepTheElementOrder) {
  DossierFixture fixture;
  // Six different words, so a change in their order would show in the result.
  const ByteString triples = I16(1) + I16(2) + I16(3) + I16(4) + I16(5) + I16(6);
  const ByteString old = kValueA + I16(1) + I16(8) + "E" + "\x03" + I16(-9) + triples + kValueA + kValueB +
                         kValueC + ByteString("\x9C\xFF", 2) + I16(11);
  WriteFile(fixture.File("VERST_70.002"), old);

  ConvertPaymentsTo17(fixture.Steps(), DossierFixture::TradeDossier("002"));

  // Two words widen, the one after the first value and the one before the last word: 9C FF is -100
  // and becomes 9C FF FF FF. The last word, 11, keeps its 2 bytes. The record grows from 56 bytes
  // to 100.
  EXPECT_EQ(ReadFile(fixture.File("VERST_17.002")),
            kValueA + ByteString("\x01\x00\x00\x00", 4) + I16(8) + "E" + "\x03" + I16(-9) + triples + kValueA +
                kValueB + kValueC + "\x9C\xFF\xFF\xFF" + I16(11) + Spaces(40));
  EXPECT_FALSE(FileExists(fixture.File("VERST_70.002")));
}

// ---------------------------------------------------------------- contributions

ByteString Contribution73(std::int16_t word3, const ByteString& movedText) {
  // 280 bytes, with word3 at 212, another word at 214 and the moved text at 216-245. The literal
  // before "coles" is split because c is a hex digit and would otherwise be read as part of the
  // escape.
  return I16(17) + test::Text("A0000017", 8) + "2021" + test::Text("Mme H\xE9l\xE8ne Dupr\xE9", 35) +
         test::Text("12 rue des \xC9" "coles", 40) + Spaces(40) + test::Text("75005 Paris", 40) + test::Text("01 23 45 67 89", 15) +
         "05/01/21" + "C" + I16(2) + I16(1) + I16(12) + I16(3) + I16(4) + kValueA + "O" + I16(word3) + I16(-6) +
         movedText + kValueB + kZero8 + kValueC + "O" + kValueA + "\x02";
}

TEST(ContributionsTo17, WidenTheWordAndTheMovedTextAndAppendFortySpaces) {
  DossierFixture fixture;
  const ByteString first = Contribution73(-1, test::Text("Cotisation annuelle", 30));
  const ByteString zeros(30, '\0');  // kept as they are: nothing is trimmed
  const ByteString second = Contribution73(250, zeros);
  WriteFile(fixture.File("COTIS_73.001"), first + second);

  ConvertContributionsTo17(fixture.Steps(), DossierFixture::TradeDossier("001"));

  const ByteString converted = ReadFile(fixture.File("COTIS_17.001"));
  ASSERT_EQ(converted.size(), 2u * 332);
  const auto expected = [](const ByteString& old, const ByteString& word3, const ByteString& movedText) {
    // Adds up to 332 bytes: 212 unchanged, 4 for the widened word, 2 for the next word, 40 for the
    // text, the 34 old bytes from 246 on, and 40 spaces.
    return old.substr(0, 212) + word3 + old.substr(214, 2) + movedText + old.substr(246) + Spaces(40);
  };
  EXPECT_EQ(converted.substr(0, 332),
            expected(first, "\xFF\xFF\xFF\xFF", "Cotisation annuelle" + Spaces(21)));
  EXPECT_EQ(converted.substr(332), expected(second, I32(250), zeros + Spaces(10)));
  EXPECT_EQ(converted.substr(216, 2), I16(-6));
  EXPECT_FALSE(FileExists(fixture.File("COTIS_73.001")));
}

// ---------------------------------------------------------------- tax receipts

ByteString TaxReceipt73(std::int16_t number, const ByteString& amount, const ByteString& paymentCode) {
  // 258 bytes, with the amount at 169-176 and the payment code at 193-195.
  return I16(number) + "02/03/21" + "2021" + test::Text("M. Jean Martin", 35) + test::Text("3 place du March\xE9", 40) +
         Spaces(40) + test::Text("69002 Lyon", 40) + amount + "01/03/21" + "02/03/21" + paymentCode + "28/02/21" +
         test::Text("Don manuel", 48) + "2021 " + "O";
}

TEST(TaxReceiptsTo17, SplitTheAmountByPaymentLetter) {
  struct Case {
    ByteString code;
    std::size_t element;
  };
  // Case matters: "NON" goes to element 1, but "non" and "NOn" go to 5. Element 5 also takes codes
  // that match nothing else, such as "OUI", three spaces or three zero bytes. What follows the E
  // makes no difference between "E  " and "ENN".
  const std::vector<Case> cases{
      {"NON", 1}, {"NNO", 2}, {"ONN", 5}, {"C  ", 1}, {"E  ", 2}, {"V  ", 3},
      {"T  ", 4}, {"A  ", 5}, {"ENN", 2}, {"c  ", 5}, {"   ", 5}, {"OUI", 5},
      {"non", 5}, {"NOn", 5}, {ByteString(3, '\0'), 5},
  };
  DossierFixture fixture;
  ByteString old;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    old += TaxReceipt73(static_cast<std::int16_t>(i + 1), I32(static_cast<std::int32_t>(1000 + i)) + I32(7),
                        cases[i].code);
  }
  WriteFile(fixture.File("RFISC_73.001"), old);

  ConvertTaxReceiptsTo17(fixture.Steps(), DossierFixture::TradeDossier("001"));

  const ByteString converted = ReadFile(fixture.File("RFISC_17.001"));
  ASSERT_EQ(converted.size(), cases.size() * 295);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("payment code '" + cases[i].code + "'");
    const ByteString oldRecord = old.substr(i * 258, 258);
    const ByteString amount = oldRecord.substr(169, 8);
    // Element 0 holds the whole amount whatever the code, and the element of the case holds it a
    // second time. The other four stay zero.
    std::array<ByteString, 6> elements{amount, kZero8, kZero8, kZero8, kZero8, kZero8};
    elements[cases[i].element] = amount;
    ByteString expected = oldRecord.substr(0, 169);
    for (const ByteString& element : elements) expected += element;
    // Leaves out old bytes 193-195, the payment code, which the new record does not keep. Five
    // more elements of 8 bytes and 3 bytes less turn 258 into 295.
    expected += oldRecord.substr(177, 16) + oldRecord.substr(196);
    EXPECT_EQ(converted.substr(i * 295, 295), expected);
  }
  EXPECT_FALSE(FileExists(fixture.File("RFISC_73.001")));
}

// ---------------------------------------------------------------- "ECR_PRG." and the copy scheme

ByteString EntryPrg(std::int16_t word1) { return "O" + I16(word1) + I16(4) + "VE " + kValueA; }

TEST(EntryPrgTo17, WidensTheFirstWordAndDropsAPartialLastRecord) {
  DossierFixture fixture;
  WriteFile(fixture.File("ECR_PRG.ABC"), EntryPrg(-2) + EntryPrg(5) + "12345678");  // 40 bytes

  ConvertEntryPrgTo17(fixture.Steps());

  EXPECT_EQ(ReadFile(fixture.File("ECRPR_17.ABC")),
            "O" + ByteString("\xFE\xFF\xFF\xFF") + I16(4) + "VE " + kValueA +  //
                "O" + ByteString("\x05\x00\x00\x00", 4) + I16(4) + "VE " + kValueA);
  EXPECT_FALSE(FileExists(fixture.File("ECR_PRG.ABC")));
}

TEST(ConvertRecordFile, AnOldFileWithoutAWholeRecordLeavesAnEmptyNewFileAndNoOldFile) {
  for (const bool oldExists : {false, true}) {
    SCOPED_TRACE(oldExists ? "old file of 10 bytes" : "no old file");
    DossierFixture fixture;
    // 10 bytes are less than one record of 16, so there is nothing to convert and both cases must
    // end alike.
    if (oldExists) WriteFile(fixture.File("ECR_PRG.ABC"), "0123456789");

    ConvertEntryPrgTo17(fixture.Steps());

    EXPECT_EQ(ReadFile(fixture.File("ECRPR_17.ABC")), "");
    EXPECT_FALSE(FileExists(fixture.File("ECR_PRG.ABC")));
  }
}

TEST(ConvertRecordFile, ANewFileLongerThanTheOldKeepsItsLaterRecords) {
  DossierFixture fixture;
  // Two new records of 18 bytes and 4 bytes that make no whole record. The one old record
  // overwrites the 'F' record in front of them; the conversion writes from the first record on and
  // does not cut the file, so its 58 bytes stay 58.
  const ByteString later = Repeat(ByteString(18, 'L'), 2) + "tail";  // left by an interrupted run
  WriteFile(fixture.File("ECRPR_17.ABC"), ByteString(18, 'F') + later);
  WriteFile(fixture.File("ECR_PRG.ABC"), EntryPrg(1));

  ConvertEntryPrgTo17(fixture.Steps());

  EXPECT_EQ(ReadFile(fixture.File("ECRPR_17.ABC")), "O" + I32(1) + I16(4) + "VE " + kValueA + later);
  EXPECT_FALSE(FileExists(fixture.File("ECR_PRG.ABC")));
}

}  // namespace
}  // namespace du
