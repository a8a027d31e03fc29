// The release 17.1 update as a whole: the journal reset, the order of its steps, the
// exercises and trade dossiers it walks, and a run of the executable on a version-150 dossier.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plan/families.h"
#include "base/errors.h"
#include "layouts/shared_records.h"
#include "tests/test_support.h"
#include "tools/sample_context.h"

namespace du {
namespace {

using test::ByteString;
using test::DossierFixture;
using test::ExerciseBytes;
using test::FileExists;
using test::ForwardingFileSystem;
using test::I16;
using test::ReadFile;
using test::Repeat;
using test::Text;
using test::TradeDossierBytes;
using test::WriteFile;

// Builds one 35-byte journal record: a 2-byte code, a 30-byte label padded with spaces, the 16-bit
// word at offset 32 and one closing byte. The word of a second record is therefore at bytes 67 and
// 68, and that of a third at 102 and 103.
ByteString Journal(std::string_view code, std::int16_t word1) {
  return Text(code, 2) + Text("Ventes et cotisations", 30) + I16(word1) + "N";
}

// ---------------------------------------------------------------- the journal reset

TEST(UpdateStructure171, ResetsTheJournalWordsInPlaceAndNothingElse) {
  DossierFixture fixture;
  // The words cover a small positive value, a negative one and the largest 16-bit one. The four
  // bytes of "part" are too few for a fourth record and must come through unchanged.
  const ByteString old = Journal("VE", 5) + Journal("AC", -1) + Journal("BQ", 32767) + "part";
  WriteFile(fixture.File("JOURN_71.ABC"), old);

  UpdateStructure171(fixture.Steps());

  const ByteString reset = ReadFile(fixture.File("JOURN_71.ABC"));
  // An ASSERT, because the loop below indexes the new bytes with positions taken from the old
  // ones.
  ASSERT_EQ(reset.size(), old.size());
  for (std::size_t i = 0; i < old.size(); ++i) {
    const bool isWord1 = i == 32 || i == 33 || i == 67 || i == 68 || i == 102 || i == 103;
    EXPECT_EQ(reset[i], isWord1 ? '\0' : old[i]) << "byte " << i;
  }
}

TEST(UpdateStructure171, WithNoTradeDossierStillConvertsEcrPrgAndCreatesOnlyWhatItMust) {
  DossierFixture fixture;
  // One whole record of 1 + 2 + 2 + 3 + 8 = 16 bytes, which must come out as a single 18-byte
  // record.
  WriteFile(fixture.File("ECR_PRG.ABC"), "O" + I16(1) + I16(2) + "VE " + ByteString(8, '\0'));

  UpdateStructure171(fixture.Steps());

  std::vector<std::string> names;
  // Snapshot returns a map, so the names arrive sorted and the expected list has to be in that
  // order. ECR_PRG.ABC is not in the list: the converted file takes its place.
  for (const auto& [name, bytes] : test::Snapshot(fixture.Folder())) names.push_back(name);
  // The exercise, trade-dossier and journal files are created empty when missing.
  EXPECT_EQ(names, (std::vector<std::string>{"C983_DOS.ABC", "ECRPR_17.ABC", "JOURN_71.ABC", "S-VRN_EX.ABC"}));
  EXPECT_EQ(ReadFile(fixture.File("ECRPR_17.ABC")).size(), 18u);
  EXPECT_EQ(ReadFile(fixture.File("JOURN_71.ABC")), "");
}

// ---------------------------------------------------------------- order of the steps

// Notes what the steps do to the files, as the commit will show it: each file written (converted
// or rewritten), each file removed.
class WatchedSteps final : public StepListener {
 public:
  // Holds a reference to the same log as WatchedProgress, so file events and progress calls fall
  // into one sequence. The vector must outlive both objects.
  explicit WatchedSteps(std::vector<std::string>& log) : log_(log) {}
  void FileChanged(const FileEvent& event) override {
    if (event.kind == FileEventKind::kConverted || event.kind == FileEventKind::kRewritten) {
      log_.push_back("publish " + event.file);
    }
    if (event.kind == FileEventKind::kRemoved) log_.push_back("remove " + event.file);
  }

 private:
  std::vector<std::string>& log_;
};

class WatchedProgress final : public Progress {
 public:
  explicit WatchedProgress(std::vector<std::string>& log) : log_(log) {}
  // Message texts stay out of the log, so their wording has no effect on the order being checked.
  void ShowText(std::string_view) override {}
  void SetBusy(bool busy) override { log_.push_back(busy ? "busy" : "idle"); }
  void BetweenFiles() override { log_.push_back("between"); }

 private:
  std::vector<std::string>& log_;
};

TEST(UpdateStructure171, RunsEveryStepInOrderUnderTheBusyPointer) {
  DossierFixture fixture;
  const std::string absent(8, ' ');
  // The second exercise has blank dates, because ExerciseBytes repeats its first date in the other
  // two. It still occupies a position, so the third record keeps the number 3 in its file names.
  WriteFile(fixture.File("S-VRN_EX.ABC"), ExerciseBytes("01/01/21") + ExerciseBytes(absent) + ExerciseBytes("01/01/23"));
  WriteFile(fixture.File("C983_DOS.ABC"), TradeDossierBytes("001") + TradeDossierBytes("002"));
  WriteFile(fixture.File("JOURN_71.ABC"), Journal("VE", 1));
  // Files are written for the blank exercise too; otherwise a step that failed to skip it would go
  // unnoticed.
  for (const std::string exercise : {"1", "2", "3"}) {
    WriteFile(fixture.File("ECR13-" + exercise + ".ABC"), ByteString(87, 'e'));
    WriteFile(fixture.File("LGN71-" + exercise + ".ABC"), ByteString(90, 'l'));
  }
  const std::vector<std::pair<std::string, std::string>> perTradeDossier{
      {"RECOU_70.", "RECOU_17."}, {"ACOMP_70.", "ACOMP_17."}, {"COTIS_73.", "COTIS_17."},
      {"VERST_70.", "VERST_17."}, {"RFISC_73.", "RFISC_17."}};
  // Old record lengths, index for index with perTradeDossier. Each file gets exactly one record of
  // its length, for example 280 bytes for COTIS_73.
  const std::vector<std::size_t> oldLengths{62, 62, 280, 56, 258};
  for (const std::string code : {"001", "002"}) {
    for (std::size_t k = 0; k < perTradeDossier.size(); ++k) {
      WriteFile(fixture.File(perTradeDossier[k].first + code), ByteString(oldLengths[k], 'r'));
    }
  }
  WriteFile(fixture.File("ECR_PRG.ABC"), ByteString(16, 'p'));
  const ByteString exercise2Entries = ReadFile(fixture.File("ECR13-2.ABC"));

  std::vector<std::string> log;
  WatchedSteps steps(log);
  WatchedProgress progress(log);
  Dossier dossier(SystemFileSystem(), progress);
  dossier.listener = &steps;
  dossier.code = "ABC";
  dossier.folder = fixture.Folder();
  // The StepRun is a temporary, so the staged operations reach the disk by the end of this
  // statement, before the file checks below.
  UpdateStructure171(test::StepRun(dossier));

  // The journal file is rewritten under its own name, hence a publish with no remove after it.
  std::vector<std::string> expected{"busy", "publish JOURN_71.ABC", "between"};
  // A conversion adds three entries: the new file, the removal of the old one, then the pause
  // between files. The 15 conversions give 45 entries, which with the three above and the final
  // "idle" makes 49.
  const auto converted = [&expected](const std::string& oldName, const std::string& newName) {
    expected.insert(expected.end(), {"publish " + newName, "remove " + oldName, "between"});
  };
  for (const std::string exercise : {"1", "3"}) {
    converted("ECR13-" + exercise + ".ABC", "ECR17-" + exercise + ".ABC");
    converted("LGN71-" + exercise + ".ABC", "LGN17-" + exercise + ".ABC");
  }
  // All five families of one trade dossier are finished before the next trade dossier starts, so
  // the code is the outer loop.
  for (const std::string code : {"001", "002"}) {
    for (const auto& [oldStem, newStem] : perTradeDossier) converted(oldStem + code, newStem + code);
  }
  converted("ECR_PRG.ABC", "ECRPR_17.ABC");
  expected.push_back("idle");
  EXPECT_EQ(log, expected);

  // The absent exercise keeps its files, and gets no new ones.
  EXPECT_EQ(ReadFile(fixture.File("ECR13-2.ABC")), exercise2Entries);
  EXPECT_TRUE(FileExists(fixture.File("LGN71-2.ABC")));
  EXPECT_FALSE(FileExists(fixture.File("ECR17-2.ABC")));
  EXPECT_FALSE(FileExists(fixture.File("LGN17-2.ABC")));
}

// ---------------------------------------------------------------- a whole run

struct Conversion {
  std::string oldName;
  // Both lengths are those of one record in bytes, not of the file.
  std::size_t oldLength;
  std::string newName;
  std::size_t newLength;
};

TEST(UpdateStructure171, ARunOfTheUpdateBringsAVersion150DossierToEvery171File) {
  DossierFixture fixture;
  const auto file = [&fixture](const std::string& name) { return fixture.File(name); };
  WriteFile(file("S-VRN_NM.ABC"), test::HeaderBytesWithVersion(150));
  WriteFile(file("S-VRN_EX.ABC"), ExerciseBytes("01/01/20") + ExerciseBytes("01/01/21"));
  WriteFile(file("C983_DOS.ABC"), TradeDossierBytes("001") + TradeDossierBytes("002"));
  const ByteString journals = Journal("VE", 4) + Journal("AC", -4);
  WriteFile(file("JOURN_71.ABC"), journals);
  sample::SampleOptions options;
  // The sample writer works under the fixture's base folder. It supplies the ECR_PRG and trade
  // dossier files measured below; the entry and line files are written by this test itself.
  options.out = fixture.Base();
  options.version = 150;
  options.tradeDossiers = 2;
  options.records = 25;
  sample::SampleContext sample(options);
  sample::WriteStructure171Inputs(sample);

  std::vector<Conversion> conversions{{"ECR_PRG.ABC", 16, "ECRPR_17.ABC", 18}};
  for (const std::string exercise : {"1", "2"}) {
    // The entries of a version-150 dossier, as the host application of release 13 writes them.
    WriteFile(file("ECR13-" + exercise + ".ABC"), Repeat(ByteString(87, 'e'), 30));
    WriteFile(file("LGN71-" + exercise + ".ABC"), Repeat(ByteString(90, 'l'), 60));
    conversions.push_back({"ECR13-" + exercise + ".ABC", 87, "ECR17-" + exercise + ".ABC", 91});
    conversions.push_back({"LGN71-" + exercise + ".ABC", 90, "LGN17-" + exercise + ".ABC", 92});
  }
  for (const std::string code : {"001", "002"}) {
    conversions.push_back({"RECOU_70." + code, 62, "RECOU_17." + code, 104});
    conversions.push_back({"ACOMP_70." + code, 62, "ACOMP_17." + code, 104});
    conversions.push_back({"COTIS_73." + code, 280, "COTIS_17." + code, 332});
    conversions.push_back({"VERST_70." + code, 56, "VERST_17." + code, 100});
    conversions.push_back({"RFISC_73." + code, 258, "RFISC_17." + code, 295});
  }
  std::vector<std::size_t> counts;
  // Records are counted before the run, since the old files are gone after it. ECR13-1.ABC holds
  // 30 * 87 = 2610 bytes, so its count is 30 and the new file must measure 30 * 91 = 2730. An
  // empty file would prove nothing, hence the check on the length.
  for (const Conversion& c : conversions) {
    const std::size_t length = ReadFile(file(c.oldName)).size();
    ASSERT_GT(length, 0u) << c.oldName;
    ASSERT_EQ(length % c.oldLength, 0u) << c.oldName;
    counts.push_back(length / c.oldLength);
  }

  const test::RunResult run = test::RunUpdate("ABC", fixture.Base());
  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;

  for (std::size_t i = 0; i < conversions.size(); ++i) {
    const Conversion& c = conversions[i];
    EXPECT_FALSE(FileExists(file(c.oldName))) << c.oldName;
    // An ASSERT, because ReadFile throws on a missing file.
    ASSERT_TRUE(FileExists(file(c.newName))) << c.newName;
    EXPECT_EQ(ReadFile(file(c.newName)).size(), counts[i] * c.newLength) << c.newName;
  }
  EXPECT_EQ(ReadFile(file("JOURN_71.ABC")), Journal("VE", 0) + Journal("AC", 0));
  // The version is the last two bytes of the 141-byte header. Taking everything from offset 139
  // also checks that the header has not grown.
  EXPECT_EQ(ReadFile(file("S-VRN_NM.ABC")).substr(139), I16(171));
  // Every tax receipt's total reappears in exactly one of the five elements after it.
  for (const std::string code : {"001", "002"}) {
    const ByteString receipts = ReadFile(file("RFISC_17." + code));
    // Receipts are 295 bytes long. The total is at offset 169 and the five 8-byte elements start
    // at 177, 185, 193, 201 and 209.
    for (std::size_t at = 0; at < receipts.size(); at += 295) {
      const ByteString total = receipts.substr(at + 169, 8);
      int holders = 0;
      for (std::size_t element = 1; element <= 5; ++element) {
        const ByteString amount = receipts.substr(at + 169 + 8 * element, 8);
        if (amount == total) ++holders;
        else EXPECT_EQ(amount, ByteString(8, '\0'));
      }
      // The count relies on totals that are not zero: a zero total would equal all the zero
      // elements and give five holders instead of one.
      EXPECT_EQ(holders, 1) << "receipt at byte " << at << " of RFISC_17." << code;
    }
  }
}

}  // namespace
}  // namespace du
