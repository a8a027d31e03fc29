// The entry files of sample dossiers: a dossier of any older release brought to release 13 by
// the entry conversions holds what the sample writer writes for a version-131 dossier.
#include <gtest/gtest.h>

#include <filesystem>

#include "layouts/entry_records.h"
#include "plan/families.h"
#include "tests/test_support.h"
#include "tools/sample_context.h"

namespace du::test {
namespace {

// The entry files of one sample dossier, written over an exercise file and journals made here.
struct EntrySample {
  explicit EntrySample(int version) {
    sample::SampleOptions options;
    options.out = temp.Path() + "out";
    options.version = version;
    options.records = 40;
    sample::SampleContext context(options);
    folder = context.Folder();
    std::filesystem::create_directories(folder);
    // Exercises 1 and 2 present (1997 and 1998), 3 absent, 4 present (2003).
    WriteFile(folder + "S-VRN_EX.ABC", ExerciseBytes("01/10/97", "30/09/98") + ExerciseBytes("01/10/98", "30/09/99") +
                                           ExerciseBytes("        ") + ExerciseBytes("01/01/03", "31/12/03"));
    ByteString journals;
    for (const char* code : {"AC", "BQ", "CA", "CE", "OD", "VE"}) journals += Text(code, 2) + Text("", 32) + " ";
    WriteFile(folder + "JOURN_71.ABC", journals);
    sample::WriteEntryFiles(context);
  }
  std::string File(const std::string& name) const { return folder + name; }

  TempFolder temp;
  std::string folder;
};

TEST(SampleEntries, EveryOlderReleaseReachesRelease13AsTheSampleOfRelease13) {
  const EntrySample release13(131);
  for (const int version : {0, 59, 60, 64, 65, 79, 80, 119, 120, 130}) {
    SCOPED_TRACE(testing::Message() << "data version " << version);
    EntrySample older(version);
    SilentProgress progress;
    Dossier dossier(SystemFileSystem(), progress);
    dossier.code = "ABC";
    dossier.folder = older.folder;
    dossier.dataVersion = static_cast<std::int16_t>(version);
    // The entry conversions of the stages the update runs for this version.
    if (version < 80) ConvertLegacyEntries(StepRun(dossier));
    if (version < 120) ConvertEntriesTo12(StepRun(dossier));
    ConvertEntriesTo13(StepRun(dossier));

    for (const std::string n : {"1", "2"}) {
      SCOPED_TRACE("exercise " + n);
      // The sample of release 13 has values in its entries where the conversion adds zeros.
      ByteString expected = ReadFile(release13.File("ECR13-" + n + ".ABC"));
      ASSERT_EQ(expected.size(), 40u * Entry13Record::kLength);
      for (std::size_t at = 0; at < expected.size(); at += Entry13Record::kLength) {
        expected.replace(at + Entry13Record::EntryValue1.offset, 8, ByteString(8, '\0'));
      }
      EXPECT_EQ(ReadFile(older.File("ECR13-" + n + ".ABC")), expected);
      EXPECT_EQ(ReadFile(older.File("LGN71-" + n + ".ABC")), ReadFile(release13.File("LGN71-" + n + ".ABC")));
    }
    if (version < 60) {
      // Exercise 4 lies beyond the absent exercise 3: its oldest files are never converted
      // (the later releases' conversions skip exercise 3 and find nothing to convert).
      EXPECT_TRUE(FileExists(older.File("S-VRN14.ABC")));
      EXPECT_EQ(ReadFile(older.File("ECR13-4.ABC")), "");
    } else {
      EXPECT_EQ(ReadFile(older.File("ECR13-4.ABC")).size(), 40u * Entry13Record::kLength);
    }
  }
}

TEST(SampleEntries, LinesCarryTheirEntrysLabelAndReferencesAreRenumbered) {
  const EntrySample release13(131);
  const ByteString entries = ReadFile(release13.File("ECR13-2.ABC"));
  const ByteString lines = ReadFile(release13.File("LGN71-2.ABC"));
  ASSERT_EQ(entries.size(), 40u * Entry13Record::kLength);
  int renumbered = 0;
  int noJournal = 0;
  for (std::size_t at = 0; at < entries.size(); at += Entry13Record::kLength) {
    const ByteString voucher = entries.substr(at + Entry13Record::VoucherNumber.offset, 9);
    renumbered += voucher.substr(2, 3) == "98-";
    noJournal += voucher.starts_with("ZZ");
  }
  EXPECT_GT(renumbered, 20);
  EXPECT_GT(noJournal, 0);
  EXPECT_EQ(renumbered + noJournal, 40);
  int withoutEntry = 0;
  for (std::size_t at = 0; at < lines.size(); at += EntryLine71Record::kLength) {
    const ConstByteSpan line = AsBytes(lines).subspan(at, EntryLine71Record::kLength);
    const std::int16_t entry = GetI16(line, EntryLine71Record::EntryNumber);
    ASSERT_LE(entry, 40);
    const ByteString label = GetText(line, EntryLine71Record::EntryLabel);
    if (entry <= 0) {
      ++withoutEntry;
      EXPECT_EQ(label, ByteString(45, ' '));
    } else {
      EXPECT_EQ(label, entries.substr(static_cast<std::size_t>(entry - 1) * Entry13Record::kLength +
                                          Entry13Record::Label.offset, 45));
    }
  }
  EXPECT_GT(withoutEntry, 0);
}

}  // namespace
}  // namespace du::test
