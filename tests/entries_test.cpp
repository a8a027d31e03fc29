// The ledger-entry conversions of the old releases: entries and lines of the first releases
// to releases 6 and 7, the voucher renumbering of release 12, the zero values of release 13.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "plan/families.h"
#include "base/errors.h"
#include "records/forwarding_file.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

constexpr std::string_view kAbsent = "        ";  // an exercise whose dates were never entered

void WriteExercises(DossierFixture& fx, const std::vector<ByteString>& records) {
  ByteString bytes;
  for (const ByteString& r : records) bytes += r;
  WriteFile(fx.File("S-VRN_EX.ABC"), bytes);
}

// `count` present exercises, all of the year 1997.
std::vector<ByteString> PresentExercises(int count) {
  return std::vector<ByteString>(static_cast<std::size_t>(count), ExerciseBytes("01/10/97", "30/09/98"));
}

ByteString Value(char seed) { return ByteString(1, seed) + ByteString("\x00\x10\x20\x30\x40\x50\xF0", 7); }

// Entries of the first releases, of release 6 and of release 12: every member set to a
// recognisable value so that any byte moved or lost shows.
ByteString LegacyEntry(std::string_view voucher, std::string_view label) {
  return Text("15/10/97", 8) + I16(101) + Text(voucher, 6) + I16(-2) + Text(label, 30) + I16(300) + I16(-1) + "O";
}
ByteString Entry6(std::string_view voucher, std::string_view label) {
  return Text("15/10/97", 8) + I16(101) + Text(voucher, 6) + I16(-2) + Text(label, 45) + I16(300) + I16(-1) + "O";
}
ByteString Entry12(std::string_view voucher, std::string_view label = "Don manuel") {
  return Text("15/10/97", 8) + I16(101) + Text(voucher, 9) + I16(-2) + Text(label, 45) + I16(300) + I16(-1) + "O";
}

// A line of the first releases pointing at entry `entryNumber`.
ByteString LegacyLine(std::int16_t entryNumber) {
  return I16(entryNumber) + I16(7) + I16(-7) + Text("512000", 8) + Value('a') + Value('b') + "D" + I16(40) + I16(41);
}

// ---------------------------------------------------------------- entries of the first releases

struct LegacyLabelCase {
  std::int16_t entryNumber;
  ByteString label;  // the 45 bytes the line gets
};

TEST(LegacyEntries, LinesGetTheLabelOfTheirEntry) {
  const ByteString cotisations = "Cotisations" + ByteString(34, ' ');
  const ByteString adhesion = "Adh\xE9sion 1997" + ByteString(32, ' ');
  const std::vector<LegacyLabelCase> cases{
      {1, cotisations},
      {2, adhesion},
      {1, cotisations},
      {0, ByteString(45, ' ')},          // no entry
      {-3, ByteString(45, ' ')},         // no entry
      {3, ByteString(45, '\0')},         // beyond the last entry: a record of zero bytes
      {32767, ByteString(45, '\0')},
  };
  for (const std::int16_t version : {std::int16_t{64}, std::int16_t{65}}) {
    SCOPED_TRACE(testing::Message() << "data version " << version);
    DossierFixture fx;
    fx.Context().dataVersion = version;
    WriteExercises(fx, PresentExercises(1));
    WriteFile(fx.File("S-VRN11.ABC"), LegacyEntry("AC0012", "Cotisations") + LegacyEntry("BQ7", "Adh\xE9sion 1997"));
    ByteString oldLines;
    for (const LegacyLabelCase& c : cases) oldLines += LegacyLine(c.entryNumber);
    WriteFile(fx.File("S-VRN21.ABC"), oldLines);

    ConvertLegacyEntries(fx.Steps());

    // The label of each entry widened by 15 spaces, every other byte in its place.
    EXPECT_EQ(ReadFile(fx.File("ECR6-1.ABC")),
              Entry6("AC0012", "Cotisations") + Entry6("BQ7", "Adh\xE9sion 1997"));
    ByteString expected61;
    for (const LegacyLabelCase& c : cases) expected61 += LegacyLine(c.entryNumber) + c.label;
    if (version == 64) {
      // The line code widened by 2 spaces: the first 30 bytes, the code, 2 spaces, the rest.
      ByteString expected70;
      for (const LegacyLabelCase& c : cases) {
        const ByteString line = LegacyLine(c.entryNumber) + c.label;
        expected70 += line.substr(0, 31) + "  " + line.substr(31);
      }
      EXPECT_EQ(ReadFile(fx.File("LGN70-1.ABC")), expected70);
      EXPECT_FALSE(FileExists(fx.File("LGN61-1.ABC")));
    } else {
      EXPECT_EQ(ReadFile(fx.File("LGN61-1.ABC")), expected61);
      EXPECT_FALSE(FileExists(fx.File("LGN70-1.ABC")));
    }
    EXPECT_FALSE(FileExists(fx.File("S-VRN11.ABC")));
    EXPECT_FALSE(FileExists(fx.File("S-VRN21.ABC")));
  }
}

TEST(LegacyEntries, LabelsComeFromAnywhereInALargeEntryFile) {
  DossierFixture fx;
  fx.Context().dataVersion = 70;
  WriteExercises(fx, PresentExercises(1));
  constexpr int kEntries = 3000;
  ByteString entries;
  for (int e = 1; e <= kEntries; ++e) entries += LegacyEntry("OD" + std::to_string(e), "Entry " + std::to_string(e));
  WriteFile(fx.File("S-VRN11.ABC"), entries);
  const std::vector<std::int16_t> numbers{2999, 1, 1025, 1024, 3000, 2048, 2049, 17, 3001, 1500};
  ByteString lines;
  ByteString expected;
  for (const std::int16_t n : numbers) {
    lines += LegacyLine(n);
    expected += LegacyLine(n) + (n <= kEntries ? Text("Entry " + std::to_string(n), 45) : ByteString(45, '\0'));
  }
  WriteFile(fx.File("S-VRN21.ABC"), lines);

  ConvertLegacyEntries(fx.Steps());

  EXPECT_EQ(ReadFile(fx.File("LGN61-1.ABC")), expected);
}

TEST(LegacyEntries, StopAtTheFirstAbsentExercise) {
  DossierFixture fx;
  fx.Context().dataVersion = 0;
  std::vector<ByteString> exercises = PresentExercises(12);
  exercises.push_back(ExerciseBytes(kAbsent));
  exercises.push_back(ExerciseBytes("01/01/99", "31/12/99"));
  WriteExercises(fx, exercises);
  for (const std::string n : {"12", "14"}) {
    WriteFile(fx.File("S-VRN1" + n + ".ABC"), LegacyEntry("AC1", "Don"));
    WriteFile(fx.File("S-VRN2" + n + ".ABC"), LegacyLine(1));
  }

  ConvertLegacyEntries(fx.Steps());

  // Exercise 12: 'S-VRN112' and 'S-VRN212' became 'ECR6-12' and 'LGN70-12'.
  EXPECT_EQ(ReadFile(fx.File("ECR6-12.ABC")), Entry6("AC1", "Don"));
  const ByteString line = LegacyLine(1) + Text("Don", 45);
  EXPECT_EQ(ReadFile(fx.File("LGN70-12.ABC")), line.substr(0, 31) + "  " + line.substr(31));
  EXPECT_FALSE(FileExists(fx.File("S-VRN112.ABC")));
  EXPECT_FALSE(FileExists(fx.File("S-VRN212.ABC")));
  EXPECT_FALSE(FileExists(fx.File("LGN61-12.ABC")));
  // Exercise 13 is absent: exercise 14 is not converted, and nothing of 13 or 14 is created.
  EXPECT_EQ(ReadFile(fx.File("S-VRN114.ABC")), LegacyEntry("AC1", "Don"));
  EXPECT_EQ(ReadFile(fx.File("S-VRN214.ABC")), LegacyLine(1));
  for (const char* name : {"ECR6-13.ABC", "LGN61-13.ABC", "ECR6-14.ABC", "LGN61-14.ABC", "LGN70-14.ABC"}) {
    EXPECT_FALSE(FileExists(fx.File(name))) << name;
  }
}

// The real file system, except that reading the entry file of exercise 1 fails once armed.
class FailingEntryReads final : public ForwardingFileSystem {
 public:
  bool armed = false;

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    auto file = ForwardingFileSystem::Open(path, mode);
    if (!path.ends_with(std::string(1, kFolderSeparator) + "ECR6-1.ABC")) return file;
    return std::make_unique<FailingFile>(std::move(file), armed);
  }

 private:
  class FailingFile final : public ForwardingFile {
   public:
    FailingFile(std::unique_ptr<File> file, const bool& armed) : ForwardingFile(std::move(file)), armed_(armed) {}
    std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
      if (armed_) throw FileError(op::kRead, Path(), "Input/output error");
      return ForwardingFile::ReadAt(offset, dst);
    }

   private:
    const bool& armed_;
  };
};

TEST(LegacyEntries, ARunStoppedDuringLabelFillingLeavesTheOldLinesForTheNextRun) {
  DossierFixture fx;
  WriteExercises(fx, PresentExercises(1));
  WriteFile(fx.File("ECR6-1.ABC"), Entry6("AC1", "Cotisations"));
  WriteFile(fx.File("S-VRN21.ABC"), LegacyLine(1) + LegacyLine(0));
  FailingEntryReads failing;
  SilentProgress progress;
  Dossier dossier(failing, progress);
  dossier.code = "ABC";
  dossier.folder = fx.Folder();
  dossier.dataVersion = 65;

  failing.armed = true;
  EXPECT_THROW(ConvertLegacyEntries(StepRun(dossier, StepRun::kStopped)), FileError);
  // No line file without labels: the old lines are still there, the new file holds nothing.
  EXPECT_EQ(ReadFile(fx.File("S-VRN21.ABC")), LegacyLine(1) + LegacyLine(0));
  EXPECT_EQ(ReadFile(fx.File("LGN61-1.ABC")), "");

  failing.armed = false;
  ConvertLegacyEntries(StepRun(dossier));
  EXPECT_EQ(ReadFile(fx.File("LGN61-1.ABC")),
            LegacyLine(1) + Text("Cotisations", 45) + LegacyLine(0) + ByteString(45, ' '));
  EXPECT_FALSE(FileExists(fx.File("S-VRN21.ABC")));
  EXPECT_EQ(Snapshot(fx.Folder()).size(), 3u);  // exercises, entries, lines: no temporary file left
}

// ---------------------------------------------------------------- entries to release 12

ByteString Journal(std::string_view code) { return Text(code, 2) + Text("Journal", 30) + I16(0) + " "; }

struct VoucherCase {
  std::string_view before;  // as stored in the entry file named below
  std::string_view after;   // the 9 characters of the release 12 reference
};

TEST(EntriesTo12, RenumbersReferencesOfTheOldForm) {
  // Exercise 1 holds release 6 entries (6-character references), exercise 2 release 12
  // entries already widened by an earlier run.
  const std::vector<VoucherCase> widened{
      {"AC0012", "AC97-012 "}, {"AC7", "AC97-007 "},    {"AC1234", "AC97-1234"}, {"AC0000", "AC97-000 "},
      {"BQ  12", "BQ97-012 "}, {"E 12", "E 97-012 "},   {"AC", "AC       "},     {"ACX12", "ACX12    "},
      {"AC1 2", "AC1 2    "},  {"AC-12", "AC-12    "},  {"AC1.5", "AC1.5    "},   {"ZZ0012", "ZZ0012   "},
      {"ac0012", "ac0012   "}, {" AC12", " AC12    "},  {"E12", "E12      "},
  };
  const std::vector<VoucherCase> existing{
      {"AC12345", "AC97-1234"},   {"AC1234567", "AC97-1234"}, {"AC0001234", "AC97-1234"},
      {"AC0000000", "AC97-000 "}, {"AC97-012", "AC97-012 "},  {"AC97-1234", "AC97-1234"},
      {"AC12 34", "AC12 34  "},   {"BQ     5", "BQ97-005 "},
  };
  DossierFixture fx;
  WriteExercises(fx, {ExerciseBytes("01/10/97", "30/09/98"), ExerciseBytes("01.10.97", "30.09.98")});
  WriteFile(fx.File("JOURN_71.ABC"), Journal("VE") + Journal("AC") + Journal("BQ") + Journal("AC") + Journal("E "));
  ByteString entries6;
  for (const VoucherCase& c : widened) entries6 += Entry6(c.before, "Cotisations");
  WriteFile(fx.File("ECR6-1.ABC"), entries6);
  ByteString entries12;
  for (const VoucherCase& c : existing) entries12 += Entry12(c.before);
  WriteFile(fx.File("ECR12-2.ABC"), entries12 + "partial");

  ConvertEntriesTo12(fx.Steps());

  ByteString expected1;
  for (const VoucherCase& c : widened) expected1 += Entry12(c.after, "Cotisations");
  EXPECT_EQ(ReadFile(fx.File("ECR12-1.ABC")), expected1);
  EXPECT_FALSE(FileExists(fx.File("ECR6-1.ABC")));
  ByteString expected2;
  for (const VoucherCase& c : existing) expected2 += Entry12(c.after);
  EXPECT_EQ(ReadFile(fx.File("ECR12-2.ABC")), expected2 + "partial");
  EXPECT_EQ(Snapshot(fx.Folder()).size(), 4u);  // no temporary file left
}

TEST(EntriesTo12, SkipsAbsentExercisesAndTakesEachExercisesYear) {
  DossierFixture fx;
  WriteExercises(fx, {ExerciseBytes("01/10/97", "30/09/98"), ExerciseBytes("01/10/98", "31/02/99"),
                      ExerciseBytes(kAbsent), ExerciseBytes("01-01-03", "31-12-03")});
  WriteFile(fx.File("JOURN_71.ABC"), Journal("AC"));
  for (const int n : {1, 2, 3, 4}) WriteFile(fx.File("ECR6-" + std::to_string(n) + ".ABC"), Entry6("AC12", "Don"));

  ConvertEntriesTo12(fx.Steps());

  EXPECT_EQ(ReadFile(fx.File("ECR12-1.ABC")), Entry12("AC97-012 ", "Don"));
  EXPECT_EQ(ReadFile(fx.File("ECR12-4.ABC")), Entry12("AC03-012 ", "Don"));
  for (const int n : {2, 3}) {  // '31/02/99' is no date, blank dates neither
    EXPECT_EQ(ReadFile(fx.File("ECR6-" + std::to_string(n) + ".ABC")), Entry6("AC12", "Don"));
    EXPECT_FALSE(FileExists(fx.File("ECR12-" + std::to_string(n) + ".ABC")));
  }
}

TEST(EntriesTo12, WithoutJournalsEntriesAreOnlyWidened) {
  DossierFixture fx;
  WriteExercises(fx, PresentExercises(1));
  WriteFile(fx.File("ECR6-1.ABC"), Entry6("AC12", "Don") + Entry6("BQ7", "Don"));

  ConvertEntriesTo12(fx.Steps());

  EXPECT_EQ(ReadFile(fx.File("ECR12-1.ABC")), Entry12("AC12", "Don") + Entry12("BQ7", "Don"));
  EXPECT_EQ(ReadFile(fx.File("JOURN_71.ABC")), "");  // created empty
}

std::uint64_t Inode(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_ino;
}

TEST(EntriesTo12, AFileWithNothingToRenumberIsNotRewritten) {
  DossierFixture fx;
  WriteExercises(fx, PresentExercises(1));
  WriteFile(fx.File("JOURN_71.ABC"), Journal("AC"));
  const ByteString entries = Entry12("AC97-012") + Entry12("ZZ12");
  WriteFile(fx.File("ECR12-1.ABC"), entries);
  const std::uint64_t before = Inode(fx.File("ECR12-1.ABC"));

  ConvertEntriesTo12(fx.Steps());

  EXPECT_EQ(ReadFile(fx.File("ECR12-1.ABC")), entries);
  EXPECT_EQ(Inode(fx.File("ECR12-1.ABC")), before);
}

// ---------------------------------------------------------------- entries to release 13

TEST(EntriesTo13, AppendsZeroValuesToEntriesAndLines) {
  DossierFixture fx;
  std::vector<ByteString> exercises = PresentExercises(6);
  exercises[4] = ExerciseBytes(kAbsent);  // exercise 5 absent, exercise 6 present
  WriteExercises(fx, exercises);
  const ByteString entries = Entry12("AC97-001") + Entry12("AC97-002") + Entry12("ZZ3");
  const ByteString line = LegacyLine(2).substr(0, 31) + "  " + LegacyLine(2).substr(31) + Text("Don", 45);
  for (const int n : {5, 6}) {
    WriteFile(fx.File("ECR12-" + std::to_string(n) + ".ABC"), entries);
    WriteFile(fx.File("LGN70-" + std::to_string(n) + ".ABC"), line + line);
  }
  WriteFile(fx.File("ECR12-1.ABC"), entries);  // exercise 1: lines missing, entries already converted
  WriteFile(fx.File("ECR13-1.ABC"), "held");

  ConvertEntriesTo13(fx.Steps());

  const ByteString zeros16(16, '\0');
  const ByteString entries13 = Entry12("AC97-001") + zeros16 + Entry12("AC97-002") + zeros16 + Entry12("ZZ3") + zeros16;
  EXPECT_EQ(ReadFile(fx.File("ECR13-6.ABC")), entries13);
  EXPECT_EQ(ReadFile(fx.File("LGN71-6.ABC")), line + ByteString(8, '\0') + line + ByteString(8, '\0'));
  EXPECT_FALSE(FileExists(fx.File("ECR12-6.ABC")));
  EXPECT_FALSE(FileExists(fx.File("LGN70-6.ABC")));
  // Exercise 5 is skipped, not converted.
  EXPECT_EQ(ReadFile(fx.File("ECR12-5.ABC")), entries);
  EXPECT_FALSE(FileExists(fx.File("ECR13-5.ABC")));
  // Exercise 1: a short "ECR13-" holds no whole record, so the entries are converted over it;
  // a missing line file gives an empty one.
  EXPECT_EQ(ReadFile(fx.File("ECR13-1.ABC")), entries13);
  EXPECT_EQ(ReadFile(fx.File("LGN71-1.ABC")), "");
}

TEST(EntriesTo13, AnEntryFileThatHoldsRecordsIsNotTouched) {
  DossierFixture fx;
  WriteExercises(fx, PresentExercises(1));
  WriteFile(fx.File("ECR12-1.ABC"), Entry12("AC97-001"));
  const ByteString held = Entry12("BQ97-001") + ByteString(16, 'x');
  WriteFile(fx.File("ECR13-1.ABC"), held);

  ConvertEntriesTo13(fx.Steps());

  EXPECT_EQ(ReadFile(fx.File("ECR13-1.ABC")), held);
  EXPECT_EQ(ReadFile(fx.File("ECR12-1.ABC")), Entry12("AC97-001"));
}

}  // namespace
}  // namespace du::test
