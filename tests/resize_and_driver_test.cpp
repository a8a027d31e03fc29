// The resize copy, the command line and the driver's start-up, in-process.
#include <gtest/gtest.h>

#include "run/command_line.h"
#include "run/migration.h"
#include "layouts/resize_rows.h"
#include "conversions/guarded_copy.h"
#include "conversions/resize_records.h"
#include "base/errors.h"
#include "tests/test_support.h"

namespace du {
namespace {

using test::ByteString;
using test::DossierFixture;
using test::FileExists;
using test::ReadFile;
using test::WriteFile;

// One resize, given as the old and new file before the run and what must be left after it. Lengths
// are in bytes per record, and the old and new file are told apart as missing (nullptr) or present
// but empty ("").
struct ResizeCase {
  const char* name;
  const char* oldBytes;  // nullptr: the old file is missing
  const char* newBytes;  // nullptr: the new file is missing
  // The position counts from 1 and names the old byte before which the fill goes, newLength -
  // oldLength bytes of it. With 6, 9 and 3, "ABCDEF" becomes "AB", three fill bytes, then "CDEF";
  // position 7, one past the old record, appends.
  std::size_t oldLength, newLength, position;
  Byte fill;
  // A ByteString with an explicit length where needed, because zero fill bytes would end a C
  // string early.
  ByteString expectedNew;
  bool oldDeleted;
};

// The guard of every resize: the copy runs only while the new file holds no whole record,
// and a second run changes nothing.
TEST(ResizeRecords, GuardedCopyAsTheReleasesDefineIt) {
  const ResizeCase cases[] = {
      {"insert in the middle", "ABCDEF", nullptr, 6, 9, 3, ' ', "AB   CDEF", true},
      {"append zero bytes", "ABCDEF", nullptr, 6, 8, 7, 0, ByteString("ABCDEF\0\0", 8), true},
      {"insert first", "ABCDEFabcdef", nullptr, 6, 7, 1, '*', "*ABCDEF*abcdef", true},
      {"new file with a whole record: nothing happens", "ABCDEF", "123456789", 6, 9, 3, ' ', "123456789", false},
      {"short new file is overwritten", "ABCDEF", "12", 6, 9, 3, ' ', "AB   CDEF", true},
      {"short new file, old without whole record", "ABC", "12", 6, 9, 3, ' ', "12", true},
      {"old file missing: empty new file", nullptr, nullptr, 6, 9, 3, ' ', "", false},
      {"old file empty: deleted", "", nullptr, 6, 9, 3, ' ', "", true},
      {"partial last record lost", "ABCDEFGH", nullptr, 6, 9, 3, ' ', "AB   CDEF", true},
  };
  for (const ResizeCase& c : cases) {
    DossierFixture f;
    const std::string oldPath = f.File("OLD.ABC");
    const std::string newPath = f.File("NEW.ABC");
    if (c.oldBytes != nullptr) WriteFile(oldPath, c.oldBytes);
    if (c.newBytes != nullptr) WriteFile(newPath, c.newBytes);
    // Kept as a lambda so that the second run gets exactly the same arguments as the first.
    const auto resize = [&] {
      GuardedCopy(f.Steps(), {oldPath, c.oldLength, newPath, c.newLength, CountWidth::k32, true},
                  ResizeMapper(c.oldLength, c.newLength, c.position, c.fill));
    };
    resize();
    const ByteString& expected = c.expectedNew;
    EXPECT_EQ(ReadFile(newPath), expected) << c.name;
    // A missing old file has oldDeleted false but must not appear either, hence the second
    // condition.
    EXPECT_EQ(FileExists(oldPath), !c.oldDeleted && c.oldBytes != nullptr) << c.name;
    // The repeat meets a different state: mostly the old file is gone, so the new one must be left
    // alone. Where the old file was kept, the whole record in the new file still blocks the copy.
    resize();
    EXPECT_EQ(ReadFile(newPath), expected) << c.name << " (repeated)";
  }
}

TEST(ResizeRecords, ArticleRowAppendsTenZeroBytes) {
  DossierFixture f;
  const ResizeRow& r18 = Row(18);
  const ByteString article(97, 'a');
  // Two records show that the ten bytes are added to each record, not once at the end of the file:
  // 2 x 97 bytes become 2 x 107.
  WriteFile(f.File("ARTIC_74.001"), article + article);
  ResizeRecords(f.Steps(), r18.Resize(), DossierFixture::TradeDossier("001"));
  const ByteString expected = article + ByteString(10, '\0');
  EXPECT_EQ(ReadFile(f.File("ARTIC_75.001")), expected + expected);
  EXPECT_FALSE(FileExists(f.File("ARTIC_74.001")));
}

TEST(Driver, ProgressTextShowsTheRelease) {
  EXPECT_EQ(ProgressText(), "Mise \xC3\xA0 jour des fichiers vers les versions 17.1 ...");
}

TEST(Driver, ReadsTheVersionFromTheHeaderAndStampsIt) {
  struct Case {
    const char* name;
    ByteString header;
    RunOutcome outcome;
  };
  // The version sits in bytes 139 and 140, counted from 0, low byte first. Cutting this header to
  // 139 bytes therefore removes the whole version, and 150 must not be read from it.
  const ByteString v150 = test::HeaderBytesWithVersion(150);
  const Case cases[] = {
      {"version 171", test::HeaderBytesWithVersion(171), RunOutcome::kAlreadyCurrent},
      {"version 200", test::HeaderBytesWithVersion(200), RunOutcome::kAlreadyCurrent},
      {"version 170", test::HeaderBytesWithVersion(170), RunOutcome::kUpdated},
      {"negative", test::HeaderBytesWithVersion(-5), RunOutcome::kUpdated},
      {"139 bytes count as version 0", v150.substr(0, 139), RunOutcome::kUpdated},
      {"140 bytes: high byte missing", ByteString(139, ' ') + "\xC8", RunOutcome::kAlreadyCurrent},  // 200
      {"header with more than one record", test::HeaderBytesWithVersion(3) + "tail", RunOutcome::kUpdated},
  };
  for (const Case& c : cases) {
    DossierFixture f;
    const std::string header = f.File("S-VRN_NM.ABC");
    WriteFile(header, c.header);
    EXPECT_EQ(RunMigration(f.Context()).outcome, c.outcome) << c.name;
    // A current dossier is not even padded: the 140-byte header stays at 140 bytes.
    if (c.outcome == RunOutcome::kAlreadyCurrent) {
      EXPECT_EQ(test::Snapshot(f.Folder()).size(), 1u) << c.name << ": nothing else created";
      EXPECT_EQ(ReadFile(header), c.header) << c.name;
      continue;
    }
    ByteString expected = c.header;
    // A header shorter than 141 bytes is filled with zeros up to the version's end, while a longer
    // one keeps its tail, which the max protects from being cut.
    expected.resize(std::max<std::size_t>(expected.size(), 141), '\0');
    // 171 is 0x00AB, so the low byte 0xAB comes first and the zero high byte follows.
    expected[139] = '\xAB';
    expected[140] = '\0';
    EXPECT_EQ(ReadFile(header), expected) << c.name;
  }
}

TEST(Driver, MissingHeaderInAnExistingFolderRunsEveryStage) {
  DossierFixture f;
  RunMigration(f.Context());
  // With no header to start from, everything but the stamp is zero, including the version's high
  // byte at 140.
  ByteString expected(141, '\0');
  expected[139] = '\xAB';
  EXPECT_EQ(ReadFile(f.File("S-VRN_NM.ABC")), expected);
  EXPECT_TRUE(FileExists(f.File("IMMO131.ABC")));  // stage 5 ran: its new file exists, empty
}

TEST(Driver, UnsafeTradeDossierCodeStopsBeforeAnyStage) {
  DossierFixture f;
  WriteFile(f.File("S-VRN_NM.ABC"), test::HeaderBytesWithVersion(0));
  // The first code is valid and only the second holds a separator, so the codes must all be
  // checked before work starts for any of them.
  WriteFile(f.File("C983_DOS.ABC"), test::TradeDossierBytes("001") + test::TradeDossierBytes("../"));
  WriteFile(f.File("C204_BNQ.ABC"), ByteString(219, 'b'));
  const auto before = test::Snapshot(f.Folder());
  EXPECT_THROW(RunMigration(f.Context()), DossierError);
  // The snapshot covers the header too, so the failed run must not have stamped the version.
  EXPECT_EQ(test::Snapshot(f.Folder()), before);
}

TEST(Driver, TradeDossierRowsRunForEachTradeDossierInOrder) {
  DossierFixture f;
  WriteFile(f.File("S-VRN_NM.ABC"), test::HeaderBytesWithVersion(125));  // stages 4, 5 and 6
  WriteFile(f.File("C983_DOS.ABC"), test::TradeDossierBytes("001") + test::TradeDossierBytes("002"));
  WriteFile(f.File("ARTIC_74.001"), ByteString(97, '1'));
  WriteFile(f.File("ARTIC_74.002"), ByteString(97, '2') + ByteString(97, '3'));
  RunMigration(f.Context());
  // R18 then R21: 97 bytes + 10 zero bytes, then 40 spaces before byte 56.
  const auto article17 = [](char c) {
    // The 107-byte intermediate record is split after 55 bytes, since byte 56 counted from 1 is
    // offset 55; the result has 55 + 40 + 52 = 147 bytes.
    const ByteString r75 = ByteString(97, c) + ByteString(10, '\0');
    return r75.substr(0, 55) + ByteString(40, ' ') + r75.substr(55);
  };
  EXPECT_EQ(ReadFile(f.File("ARTIC_17.001")), article17('1'));
  EXPECT_EQ(ReadFile(f.File("ARTIC_17.002")), article17('2') + article17('3'));
  EXPECT_FALSE(FileExists(f.File("ARTIC_74.001")));
  // The intermediate file is checked as well: the second resize consumes what the first one made.
  EXPECT_FALSE(FileExists(f.File("ARTIC_75.002")));
}

}  // namespace
}  // namespace du
