// A whole update of a version-0 dossier by the executable: the entries and lines of the first
// releases reach "ECR17-" and "LGN17-", lines with their entry's label, references renumbered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "records/bytes.h"
#include "tests/test_support.h"
#include "tools/sample_context.h"

namespace du::test {
namespace {

constexpr std::size_t kEntry13 = 87, kEntry17 = 91, kLine71 = 90, kLine17 = 92;

// A dossier at `version` holding exercises 1 and 2, the sample's journals and its entry files.
std::string WriteDossier(const TempFolder& base, int version) {
  sample::SampleOptions options;
  options.out = base.Path() + "base";
  options.version = version;
  options.records = 30;
  sample::SampleContext sample(options);
  std::filesystem::create_directories(sample.Folder());
  WriteFile(sample.Folder() + "S-VRN_NM.ABC", HeaderBytesWithVersion(static_cast<std::int16_t>(version)));
  WriteFile(sample.Folder() + "S-VRN_EX.ABC", ExerciseBytes("01/10/97", "30/09/98") + ExerciseBytes("01/10/98", "30/09/99"));
  ByteString journals;
  for (const char* code : {"AC", "BQ", "CA", "CE", "OD", "VE"}) journals += Text(code, 2) + Text("Journal", 30) + I16(3);
  WriteFile(sample.Folder() + (version < 80 ? "S-VRN_J2.ABC" : "JOURN_71.ABC"), journals + (version < 80 ? "" : " "));
  sample::WriteEntryFiles(sample);
  return sample.Folder();
}

TEST(EntriesEndToEnd, TheFirstReleasesEntriesAndLinesReachRelease171) {
  TempFolder oldest;
  const std::string folder = WriteDossier(oldest, 0);
  TempFolder newest;
  const std::string release13 = WriteDossier(newest, 131);  // what the same entries look like in release 13

  const RunResult run = RunUpdate("ABC", oldest.Path() + "base/");
  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;

  const auto after = Snapshot(folder);
  for (const std::string n : {"1", "2"}) {
    SCOPED_TRACE("exercise " + n);
    for (const std::string stem : {"S-VRN1", "S-VRN2", "ECR6-", "LGN61-", "LGN70-", "ECR12-", "ECR13-", "LGN71-"}) {
      EXPECT_EQ(after.count(stem + n + ".ABC"), 0u) << stem;
    }
    const ByteString& entries = after.at("ECR17-" + n + ".ABC");
    const ByteString& lines = after.at("LGN17-" + n + ".ABC");
    const ByteString expectedEntries = ReadFile(release13 + "ECR13-" + n + ".ABC");
    const ByteString expectedLines = ReadFile(release13 + "LGN71-" + n + ".ABC");
    ASSERT_EQ(entries.size() / kEntry17, 30u);
    ASSERT_EQ(entries.size() / kEntry17, expectedEntries.size() / kEntry13);
    ASSERT_EQ(lines.size() / kLine17, expectedLines.size() / kLine71);

    // Text, reference and label (bytes 0 to 65) as release 13 keeps them: references renumbered.
    int renumbered = 0;
    for (std::size_t r = 0; r < entries.size() / kEntry17; ++r) {
      EXPECT_EQ(entries.substr(r * kEntry17, 66), expectedEntries.substr(r * kEntry13, 66)) << "entry " << r + 1;
      renumbered += entries.substr(r * kEntry17 + 12, 3) == (n == "1" ? "97-" : "98-");
    }
    EXPECT_GT(renumbered, 15);

    // Each line points at its entry (32-bit now) and carries the entry's label.
    int withoutEntry = 0;
    for (std::size_t r = 0; r < lines.size() / kLine17; ++r) {
      const ConstByteSpan line = AsBytes(lines).subspan(r * kLine17, kLine17);
      const std::int32_t entry = GetI32(line, 0);
      EXPECT_EQ(entry, GetI16(AsBytes(expectedLines).subspan(r * kLine71, kLine71), 0));
      const ByteString label = GetText(line, 39, 45);
      if (entry <= 0) {
        ++withoutEntry;
        EXPECT_EQ(label, ByteString(45, ' '));
      } else {
        EXPECT_EQ(label, entries.substr(static_cast<std::size_t>(entry - 1) * kEntry17 + 21, 45)) << "line " << r + 1;
      }
    }
    EXPECT_GT(withoutEntry, 0);
  }
}

}  // namespace
}  // namespace du::test
