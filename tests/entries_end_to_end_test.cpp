// A whole update of a version-0 sample dossier by the executables: the entries and lines of
// the first releases reach "ECR17-" and "LGN17-", each line with its entry's label, the voucher
// references of the dossier's journals renumbered.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "base/bytes.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

// Runs the sample writer, then the updater, on one dossier and compares the folder's files byte by
// byte before and after. The test derives each expected reference, label and entry number from the
// old bytes, so the first snapshot has to be taken before the update removes the old files. Two
// counters collected across the exercises then show that the interesting cases really occurred.
constexpr std::size_t kLegacyEntry = 53, kLegacyLine = 35, kEntry17 = 91, kLine17 = 92;

// The reference 'AC0012' of a journal of the dossier in an exercise of 1997 becomes 'AC97-012 ';
// the references of no journal only get 3 spaces.
ByteString ExpectedReference(const ByteString& old, const std::string& year, const std::set<ByteString>& journals) {
  ByteString rest = old.substr(2);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  // Only a known journal code followed by nothing but digits is renumbered; the digit check also
  // keeps std::stoi from throwing.
  if (journals.count(old.substr(0, 2)) == 0 || rest.empty() || rest.find_first_not_of("0123456789") != ByteString::npos) {
    return old + "   ";
  }
  char number[16];
  std::snprintf(number, sizeof number, "%03d", std::stoi(rest));
  // Four spaces are added and the result cut to 9 characters, so 'AC7' gives 'AC97-007 ' while a
  // four-digit number fills the field, as in 'AC97-1234'.
  return (old.substr(0, 2) + year + "-" + number + "    ").substr(0, 9);
}

TEST(EntriesEndToEnd, TheFirstReleasesEntriesAndLinesReachRelease171) {
  TempFolder base;
  const RunResult written = RunProgram(DU_SAMPLE_EXE, {"--out", base.Path() + "base", "--data-version", "0",
                                                       "--exercises", "3", "--records", "30", "--seed", "7"});
  ASSERT_EQ(written.exitStatus, 0) << written.errorOutput;
  const std::string folder = base.Path() + "base/S-VRN.ABC/";
  const auto before = Snapshot(folder);
  std::set<ByteString> journals;
  const ByteString& journalFile = before.at("S-VRN_J2.ABC");
  // Journal records are 34 bytes with the code in the first two; an incomplete last record is
  // ignored.
  for (std::size_t at = 0; at + 34 <= journalFile.size(); at += 34) journals.insert(journalFile.substr(at, 2));

  const RunResult run = RunUpdate("ABC", base.Path() + "base/");
  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  const auto after = Snapshot(folder);

  int renumbered = 0;
  int withoutEntry = 0;
  for (const std::string n : {"1", "2", "3"}) {
    SCOPED_TRACE("exercise " + n);
    for (const std::string stem : {"S-VRN1", "S-VRN2", "ECR6-", "LGN61-", "LGN70-", "ECR12-", "ECR13-", "LGN71-"}) {
      EXPECT_EQ(after.count(stem + n + ".ABC"), 0u) << stem;
    }
    // Exercise records are 26 bytes and the year is the last two digits of the leading date: for
    // exercise 2 it is read at 26 + 6 = 32.
    const ByteString year = before.at("S-VRN_EX.ABC").substr((std::stoul(n) - 1) * 26 + 6, 2);
    const ByteString& oldEntries = before.at("S-VRN1" + n + ".ABC");
    const ByteString& oldLines = before.at("S-VRN2" + n + ".ABC");
    const ByteString& entries = after.at("ECR17-" + n + ".ABC");
    const ByteString& lines = after.at("LGN17-" + n + ".ABC");
    // The sizes are asserted, not just expected, because the loops below cut records out by
    // position.
    ASSERT_EQ(oldEntries.size() / kLegacyEntry, 30u);
    ASSERT_EQ(entries.size(), oldEntries.size() / kLegacyEntry * kEntry17);
    ASSERT_EQ(lines.size(), oldLines.size() / kLegacyLine * kLine17);

    for (std::size_t r = 0; r < entries.size() / kEntry17; ++r) {
      const ByteString old = oldEntries.substr(r * kLegacyEntry, kLegacyEntry);
      const ByteString entry = entries.substr(r * kEntry17, kEntry17);
      const ByteString reference = ExpectedReference(old.substr(10, 6), year, journals);
      EXPECT_EQ(entry.substr(10, 9), reference) << "entry " << r + 1;
      EXPECT_EQ(entry.substr(21, 45), old.substr(18, 30) + ByteString(15, ' ')) << "entry " << r + 1;
      renumbered += reference.substr(2, 3) == year + "-";
    }
    for (std::size_t r = 0; r < lines.size() / kLine17; ++r) {
      const ConstByteSpan line = AsBytes(lines).subspan(r * kLine17, kLine17);
      const std::int32_t entry = GetI32(line, 0);
      // Lines keep their order, while the entry number grows from 16 to 32 bits.
      EXPECT_EQ(entry, GetI16(AsBytes(oldLines).subspan(r * kLegacyLine, kLegacyLine), 0));
      const ByteString label = GetText(line, 39, 45);
      if (entry <= 0) {
        ++withoutEntry;
        EXPECT_EQ(label, ByteString(45, ' '));
      } else {
        // Entry numbers count from 1, so entry 2 has its label at 91 + 21 = 112. A number beyond
        // the last entry would make substr throw.
        EXPECT_EQ(label, entries.substr(static_cast<std::size_t>(entry - 1) * kEntry17 + 21, 45)) << "line " << r + 1;
      }
    }
  }
  EXPECT_GT(renumbered, 45);  // most of the 90 references belong to a journal
  EXPECT_GT(withoutEntry, 0);
}

}  // namespace
}  // namespace du::test
