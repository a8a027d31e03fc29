// Contributions, payments, tax receipts and general accounts of the old releases: exact
// bytes of the converted files, the guards of the copies, repeated runs, 16-bit counts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run/migration.h"
#include "plan/families.h"
#include "base/errors.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

// Windows-1252 names of payment modes.
const std::string kCheque = "Ch\xE8que";
// The literal is cut in two because a hexadecimal escape takes every hexadecimal digit that
// follows: in one piece, the "ce" of "ces" would become part of the escape.
const std::string kCash = "Esp\xE8" "ces";

// A record whose bytes all differ from their neighbours, zero and high bytes included, so that
// a byte moved to the wrong place shows.
ByteString Patterned(std::size_t length, int seed) {
  // Each byte is 31 more than the one before, modulo 256. With seed 1 the record starts 17, 48,
  // 79. As 31 is odd, a value comes back only after 256 bytes, and another seed shifts the whole
  // pattern, so swapped records show as well.
  ByteString record(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    record[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed) * 17) % 256);
  }
  return record;
}

// A "C201_DNM." record (234 bytes): payment code at byte 212, FormerText at 182-203.
ByteString OldContribution(unsigned char code, int seed, std::string_view formerText = "Section A") {
  // Text cuts or pads the name to exactly 22 characters, which keeps the record at 234 bytes and
  // the payment code at byte 212.
  ByteString record = Patterned(234, seed);
  record.replace(182, 22, Text(formerText, 22));
  record[212] = static_cast<char>(code);
  return record;
}

// The "COTIS_64." record (278 bytes) that a "C201_DNM." record becomes.
ByteString Contribution64From(const ByteString& old, char letter, unsigned char index) {
  // The parts add up to 182 + 30 + 2 + 30 + 24 + 1 + 8 + 1 = 278 bytes. FormerText leaves the
  // middle of the record and comes back behind ContribWord4, so whatever followed it moves 22
  // bytes forward.
  ByteString record = old.substr(0, 182)            // ContribWord1 to ContribText7
                      + old.substr(204, 30)         // ContribText8 to ContribWord3
                      + I16(0)                      // ContribWord4
                      + old.substr(182, 22) + ByteString(8, ' ')  // MovedText: FormerText, 8 spaces
                      + ByteString(24, '\0')        // ContribValue2 to ContribValue4
                      + "O"                         // ContribFlag
                      + old.substr(223, 8)          // ContribValue5: ContribValue1
                      + ByteString(1, static_cast<char>(index));  // PaymentModeIndex
  // The payment code, at byte 212 of the old record, stands at 212 - 22 = 190 once FormerText is
  // taken out. The copy above brought the old code there, and the letter replaces it.
  record[190] = letter;
  return record;
}

// A "VERST_55." record (53 bytes): payment code at byte 12.
ByteString OldPayment(unsigned char code, int seed) {
  ByteString record = Patterned(53, seed);
  record[12] = static_cast<char>(code);
  return record;
}

// The "VERST_70." record (56 bytes) that a "VERST_55." record becomes.
ByteString Payment70From(const ByteString& old, char letter, unsigned char index) {
  // One code byte becomes two, letter and index, so bytes 13 to 52 move one place back; with the
  // two zero bytes at the end, 53 bytes become 12 + 2 + 40 + 2 = 56.
  return old.substr(0, 12) + ByteString(1, letter) + ByteString(1, static_cast<char>(index)) + old.substr(13) +
         ByteString(2, '\0');
}

class MembershipTest : public ::testing::Test {
 protected:
  // A dossier of `version` with one trade dossier "001" whose payment modes are `modes`.
  void MakeDossier(std::int16_t version, const std::vector<std::string>& modes = {"Virement", kCheque, kCash}) {
    // The version is set directly in the context and no header file is written, so these tests
    // call the conversions themselves instead of RunMigration.
    fixture.Context().dataVersion = version;
    WriteFile(fixture.File("C983_DOS.ABC"), TradeDossierBytes("001", modes));
  }
  // The stem must include its final dot: "COTIS_64." gives "COTIS_64.001", the file of the one
  // trade dossier that MakeDossier writes.
  std::string TradeFile(std::string_view stem) const { return fixture.File(std::string(stem) + "001"); }

  DossierFixture fixture;
};

// ---------------------------------------------------------------- contributions and payments

TEST_F(MembershipTest, Version62ContributionsAndPaymentsReachTheirLastOldLayouts) {
  MakeDossier(62);
  const ByteString first = OldContribution(1, 1, "Section A");
  const ByteString second = OldContribution(0, 2, "Jeunes adh\xE9rents du club");  // 25 characters, 22 kept
  WriteFile(TradeFile("C201_DNM."), first + second);
  const ByteString payment = OldPayment(2, 3);
  WriteFile(TradeFile("VERST_55."), payment);

  ConvertContributionsAndPayments(fixture.Steps());

  const ByteString contributions = ReadFile(TradeFile("COTIS_64."));
  ASSERT_EQ(contributions.size(), 556u);
  EXPECT_EQ(contributions.substr(0, 278), Contribution64From(first, 'C', 1));
  EXPECT_EQ(contributions.substr(278), Contribution64From(second, 'A', 0));
  EXPECT_EQ(contributions.substr(214, 30), "Section A" + ByteString(21, ' '));
  EXPECT_EQ(ReadFile(TradeFile("VERST_70.")), Payment70From(payment, 'E', 2));
  for (const char* gone : {"C201_DNM.", "C202_DNM.", "COTIS_55.", "VERST_55.", "VERST_63."}) {
    EXPECT_FALSE(FileExists(TradeFile(gone))) << gone;
  }
}

TEST_F(MembershipTest, NoContributionOrPaymentFileLeavesEmptyLastFiles) {
  MakeDossier(0);
  ConvertContributionsAndPayments(fixture.Steps());
  EXPECT_EQ(Snapshot(fixture.Folder()),
            (std::map<std::string, ByteString>{{"C983_DOS.ABC", ReadFile(fixture.File("C983_DOS.ABC"))},
                                               {"COTIS_64.001", ""},
                                               {"VERST_70.001", ""}}));
}

// `index` is the place of the mode in the list, counted from 0. It is also 0 when no mode matches,
// so only the letter tells a cheque in mode 0 from a code without a mode.
struct CodeCase {
  unsigned char oldCode;
  char letter;
  unsigned char index;
};

struct ModeCase {
  std::string name;
  std::vector<std::string> modes;
  std::vector<CodeCase> codes;
};

TEST_F(MembershipTest, PaymentCodesBecomeLettersWithTheModeNamedForThem) {
  const std::vector<ModeCase> cases{
      {"cheque and cash modes named",
       {"Virement", kCheque, kCash, "", ""},
       {{1, 'C', 1}, {2, 'E', 2}, {0, 'A', 0}, {3, 'A', 0}, {'Z', 'A', 0}}},
      {"first matching mode wins, index 0 like no match",
       {"CHEQUE", "Virement", "Carte", "Ch\xE8que postal", ""},
       {{1, 'C', 0}, {2, 'E', 0}}},
      {"the word may stand anywhere in the name",
       {"Chq", "Re\xE7u ch\xE8que", "Esp\xE8" "ces caisse"},
       {{1, 'C', 1}, {2, 'E', 2}}},
      {"abbreviations do not match", {"Virement", "Chq", "Esp", "Carte", ""}, {{1, 'C', 0}, {2, 'E', 0}}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DossierFixture dossier;
    dossier.Context().dataVersion = 62;
    WriteFile(dossier.File("C983_DOS.ABC"), TradeDossierBytes("001", c.modes));
    ByteString contributions;
    ByteString payments;
    ByteString expectedContributions;
    ByteString expectedPayments;
    int seed = 0;
    for (const CodeCase& code : c.codes) {
      const ByteString contribution = OldContribution(code.oldCode, ++seed);
      const ByteString payment = OldPayment(code.oldCode, ++seed);
      contributions += contribution;
      payments += payment;
      expectedContributions += Contribution64From(contribution, code.letter, code.index);
      expectedPayments += Payment70From(payment, code.letter, code.index);
    }
    WriteFile(dossier.File("C201_DNM.001"), contributions);
    WriteFile(dossier.File("VERST_55.001"), payments);

    ConvertContributionsAndPayments(dossier.Steps());

    EXPECT_EQ(ReadFile(dossier.File("COTIS_64.001")), expectedContributions);
    EXPECT_EQ(ReadFile(dossier.File("VERST_70.001")), expectedPayments);
  }
}

TEST_F(MembershipTest, EachVersionRunsOnlyTheStepsItNeeds) {
  struct VersionCase {
    std::int16_t version;
    std::vector<std::string> filesAfter;  // besides "C983_DOS.ABC"
  };
  // Every step's input is present; a step that runs consumes its input.
  const std::vector<VersionCase> cases{
      {63, {"C201_DNM.001", "COTIS_64.001", "VERST_55.001", "VERST_70.001"}},
      {64, {"C201_DNM.001", "COTIS_55.001", "VERST_55.001", "VERST_70.001"}},
      {65, {"C201_DNM.001", "COTIS_55.001", "VERST_55.001", "VERST_63.001"}},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.version);
    DossierFixture dossier;
    dossier.Context().dataVersion = c.version;
    WriteFile(dossier.File("C983_DOS.ABC"), TradeDossierBytes("001", {kCheque}));
    const ByteString contribution55 = Patterned(300, 1);
    const ByteString payment63 = Patterned(54, 2);
    WriteFile(dossier.File("C201_DNM.001"), OldContribution(1, 3));
    WriteFile(dossier.File("COTIS_55.001"), contribution55);
    WriteFile(dossier.File("VERST_55.001"), OldPayment(1, 4));
    WriteFile(dossier.File("VERST_63.001"), payment63);

    ConvertContributionsAndPayments(dossier.Steps());

    std::vector<std::string> files;
    for (const auto& [name, bytes] : Snapshot(dossier.Folder())) {
      if (name != "C983_DOS.ABC") files.push_back(name);
    }
    EXPECT_EQ(files, c.filesAfter);
    if (FileExists(dossier.File("COTIS_64.001"))) {
      EXPECT_EQ(ReadFile(dossier.File("COTIS_64.001")), contribution55.substr(0, 182) + contribution55.substr(204));
    }
    if (FileExists(dossier.File("VERST_70.001"))) {
      EXPECT_EQ(ReadFile(dossier.File("VERST_70.001")), payment63 + ByteString(2, '\0'));
    }
  }
}

TEST_F(MembershipTest, ANewFileHoldingRecordsIsNeverOverwritten) {
  MakeDossier(62);
  const ByteString oldC201 = OldContribution(1, 1);
  const ByteString heldC202 = Patterned(236, 2);  // an earlier run's copy, never finished
  const ByteString held64 = Patterned(278, 3);
  WriteFile(TradeFile("C201_DNM."), oldC201);
  WriteFile(TradeFile("C202_DNM."), heldC202);
  WriteFile(TradeFile("COTIS_64."), held64);

  ConvertContributionsAndPayments(fixture.Steps());

  EXPECT_EQ(ReadFile(TradeFile("C201_DNM.")), oldC201);  // neither read nor deleted
  EXPECT_EQ(ReadFile(TradeFile("COTIS_64.")), held64);
  // "C202_DNM." went on to "COTIS_55.", which stays, recoded, beside the "COTIS_64." it could not replace.
  EXPECT_FALSE(FileExists(TradeFile("C202_DNM.")));
  const ByteString kept55 = ReadFile(TradeFile("COTIS_55."));
  ASSERT_EQ(kept55.size(), 300u);
  EXPECT_EQ(kept55.substr(0, 212), heldC202.substr(0, 212));
  EXPECT_EQ(kept55[212], 'A');  // the patterned byte 212 is neither 1 nor 2
}

// Stops a run at the first step that reaches a file whose name holds `stopAt`, before that
// step stages anything of it: the file system fails every opening and every status of such a
// file, and the run's listener fails once a step tells of one (a file no earlier step made is
// not looked for on disk).
class StoppingFileSystem final : public ForwardingFileSystem, public StepListener {
 public:
  explicit StoppingFileSystem(std::string stopAt) : stopAt_(std::move(stopAt)) {}
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    if (path.find(stopAt_) != std::string::npos) throw FileError(op::kOpen, path, "the run stops here");
    return ForwardingFileSystem::Open(path, mode);
  }
  std::optional<FileStatus> Status(const std::string& path) override {
    if (path.find(stopAt_) != std::string::npos) throw FileError(op::kReadStatus, path, "the run stops here");
    return ForwardingFileSystem::Status(path);
  }
  void FileChanged(const FileEvent& event) override {
    if (event.file.find(stopAt_) != std::string::npos) throw FileError(op::kOpen, event.file, "the run stops here");
  }

 private:
  std::string stopAt_;
};

TEST_F(MembershipTest, ARunStoppedAfterTheRecodingRepeatsToTheSameResult) {
  const auto prepare = [](DossierFixture& dossier) {
    dossier.Context().dataVersion = 62;
    WriteFile(dossier.File("C983_DOS.ABC"), TradeDossierBytes("001", {"Virement", kCheque, kCash}));
    WriteFile(dossier.File("C201_DNM.001"), OldContribution(1, 1) + OldContribution(2, 2) + OldContribution(0, 3));
    WriteFile(dossier.File("VERST_55.001"), OldPayment(1, 4) + OldPayment(2, 5) + OldPayment(3, 6));
  };
  DossierFixture once;
  prepare(once);
  ConvertContributionsAndPayments(once.Steps());

  // Stopped right after the contributions were recoded, then after the payments were.
  for (const auto& [stopAt, recoded, codeAt, recordLength] :
       {std::tuple{"VERST_55.", "COTIS_55.001", 212u, 300u}, std::tuple{"VERST_63.", "VERST_55.001", 12u, 53u}}) {
    SCOPED_TRACE(stopAt);
    DossierFixture twice;
    prepare(twice);
    StoppingFileSystem stopping(stopAt);
    SilentProgress progress;
    Dossier stopped(stopping, progress);
    stopped.listener = &stopping;
    stopped.code = twice.Context().code;
    stopped.folder = twice.Folder();
    stopped.dataVersion = 62;
    EXPECT_THROW(ConvertContributionsAndPayments(test::StepRun(stopped, test::StepRun::kStopped)), FileError);
    const ByteString letters = ReadFile(twice.File(recoded));
    ASSERT_EQ(letters.size(), 3 * recordLength);
    EXPECT_EQ(ByteString({letters[codeAt], letters[codeAt + recordLength], letters[codeAt + 2 * recordLength]}), "CEA");

    ConvertContributionsAndPayments(twice.Steps());

    // Every file of the single run, with the same bytes; besides them only the empty
    // "C202_DNM." that the repeated run opens and cannot copy on, since "COTIS_55." already
    // holds the records.
    auto files = Snapshot(twice.Folder());
    EXPECT_EQ(files["C202_DNM.001"], "");
    files.erase("C202_DNM.001");
    EXPECT_EQ(files, Snapshot(once.Folder()));
  }
}

// ---------------------------------------------------------------- tax receipts

TEST_F(MembershipTest, TaxReceiptsReachTheirLastOldLayout) {
  struct ReceiptCase {
    std::string name;
    std::optional<ByteString> c201;  // "C201_RFI." before, when present
    std::optional<ByteString> r56;   // "RFISC_56." before, when present
    ByteString r80;                  // "RFISC_80." after
    bool c201Stays;
  };
  const ByteString a = Patterned(202, 1);
  const ByteString b = Patterned(202, 2);
  const ByteString c = Patterned(202, 3);
  const ByteString r = Patterned(250, 4);
  const ByteString s = Patterned(250, 5);
  const ByteString spaces54(54, ' ');
  const std::vector<ReceiptCase> cases{
      {"three old receipts, 768 bytes", a + b + c, std::nullopt, a + spaces54 + b + spaces54 + c + spaces54, false},
      {"receipts of release 56 only", std::nullopt, r + s, r + "      " + s + "      ", false},
      {"release 56 already holds receipts", a, r, r + "      ", true},
      {"no tax-receipt file", std::nullopt, std::nullopt, "", false},
      {"an empty old file", "", std::nullopt, "", false},
      {"an old file with a partial record", a + "x", std::nullopt, a + spaces54, false},
  };
  for (const ReceiptCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    DossierFixture dossier;
    dossier.Context().dataVersion = 79;
    WriteFile(dossier.File("C983_DOS.ABC"), TradeDossierBytes("001"));
    if (rc.c201) WriteFile(dossier.File("C201_RFI.001"), *rc.c201);
    if (rc.r56) WriteFile(dossier.File("RFISC_56.001"), *rc.r56);

    ConvertTaxReceiptsTo80(dossier.Steps());

    EXPECT_EQ(ReadFile(dossier.File("RFISC_80.001")), rc.r80);
    EXPECT_FALSE(FileExists(dossier.File("RFISC_56.001")));
    EXPECT_EQ(FileExists(dossier.File("C201_RFI.001")), rc.c201Stays);
    if (rc.c201Stays) {
      EXPECT_EQ(ReadFile(dossier.File("C201_RFI.001")), *rc.c201);
    }
  }
}

// ---------------------------------------------------------------- general accounts

ByteString Account72(std::int32_t number, std::int16_t word) {
  // The word stands at byte 4 + 45 + 3 + 3 + 8 = 63 and two more bytes follow it, which makes 67
  // bytes a record.
  return I32(number) + Text("Cotisations des membres", 45) + "CF " + "DU " + Text("", 8) + I16(word) + "\x02 ";
}

TEST_F(MembershipTest, AccountWordsAreClearedAndNothingElse) {
  MakeDossier(74);
  const ByteString first = Account72(75600000, 5);
  const ByteString second = Account72(41100000, -1);
  for (const ByteString& tail : {ByteString{}, ByteString("\x01\x02\x03\x04\x05\x06", 6)}) {
    SCOPED_TRACE(tail.size());
    WriteFile(fixture.File("CPT_G_72.ABC"), first + second + tail);
    ResetAccountWords(fixture.Steps());
    const ByteString after = ReadFile(fixture.File("CPT_G_72.ABC"));
    ASSERT_EQ(after.size(), 134 + tail.size());
    ByteString expected = first.substr(0, 63) + I16(0) + first.substr(65) + second.substr(0, 63) + I16(0) +
                          second.substr(65) + tail;
    EXPECT_EQ(after, expected);
  }
  WriteFile(fixture.File("CPT_G_72.ABC"), "");
  ResetAccountWords(fixture.Steps());
  EXPECT_EQ(ReadFile(fixture.File("CPT_G_72.ABC")), "");
}

TEST_F(MembershipTest, OnlyDossiersBelowVersion75GetTheirAccountWordsCleared) {
  for (const auto& [version, word] : {std::pair<std::int16_t, std::int16_t>{74, 0}, {75, 5}, {79, 5}}) {
    SCOPED_TRACE(version);
    DossierFixture dossier;
    // Here the version comes from the header file, not from the context, because RunMigration is
    // the one to decide whether the step runs.
    WriteFile(dossier.File("S-VRN_NM.ABC"), HeaderBytesWithVersion(version));
    WriteFile(dossier.File("CPT_G_72.ABC"), Account72(75600000, 5));
    // All three versions are updated, so the outcome alone says nothing about the step; only the
    // word in the file does: 74 clears the 5, while 75, the first version past the limit, keeps
    // it.
    ASSERT_EQ(RunMigration(dossier.Context()).outcome, RunOutcome::kUpdated);
    EXPECT_EQ(ReadFile(dossier.File("CPT_G_72.ABC")).substr(0, 67), Account72(75600000, word));
  }
}

}  // namespace
}  // namespace du::test
