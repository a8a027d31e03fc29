// The sample writer's own files: which stems a dossier of each version holds, and the
// header, exercise and trade-dossier records every sample starts from.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversions/text_helpers.h"
#include "layouts/shared_records.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

// The counts and the suffixes 001 and 002 in the width test below rest on these four records and
// two trade dossiers. The dossier code keeps its default, which gives the dossier-wide files their
// ABC suffix.
sample::SampleOptions Options(const TempFolder& base, int version) {
  sample::SampleOptions options;
  options.out = base.Path();
  options.version = version;
  options.records = 4;
  options.tradeDossiers = 2;
  return options;
}

TEST(SampleWriter, EachWidenedFileIsWrittenUnderTheStemItsVersionHolds) {
  // The version range is half-open, so a stem and its successor share a boundary: S-VRN_CA. stops
  // at 80, CPT_A_72. covers 80 to 119 and CPT_A_73. starts at 120. An upper bound of 32767 leaves
  // the range open for the versions tried here, and 0 to 0 matches no version, so such a stem must
  // be absent throughout.
  struct Held {
    std::string stem;
    int from;   // first version that holds the file under this stem
    int until;  // first version that no longer does
    std::size_t recordLength;
    std::size_t records;
    bool perTradeDossier;
  };
  const std::vector<Held> stems{
      {"S-VRN_J2.", 0, 80, 34, 6, false},     {"JOURN_71.", 80, 32767, 35, 6, false},
      {"S-VRN_G2.", 0, 80, 51, 4, false},     {"CPT_G_72.", 80, 32767, 67, 4, false},
      {"C204_BNQ.", 0, 80, 219, 4, false},    {"BANQUE_6.", 80, 32767, 234, 4, false},
      {"C201_LIB.", 0, 80, 78, 4, false},     {"LIB_STD6.", 80, 32767, 93, 4, false},
      {"S-VRN_CA.", 0, 80, 33, 4, false},     {"CPT_A_72.", 80, 120, 49, 4, false},
      {"CPT_A_73.", 120, 32767, 54, 4, false}, {"S-VRN_SC.", 0, 80, 34, 4, false},
      {"SECTR_71.", 80, 32767, 35, 4, false}, {"C201_IMM.", 0, 131, 887, 4, false},
      {"IMMO131.", 131, 32767, 930, 4, false}, {"LFCT_H13.", 0, 171, 77, 4, true},
      {"LFCT_H17.", 171, 32767, 117, 4, true},
      // Only ever held for the length of one run.
      {"CPT_G_71.", 0, 0, 52, 0, false},      {"CPT_A_71.", 0, 0, 34, 0, false},
      {"C202_IMM.", 0, 0, 895, 0, false},
  };
  // Both sides of each boundary in the table are tried, such as 79 and 80, so a threshold that is
  // off by one shows up as a file under the wrong stem. A new boundary in the table needs its own
  // pair here.
  for (const int version : {0, 79, 80, 119, 120, 130, 131, 170, 171}) {
    SCOPED_TRACE("data version " + std::to_string(version));
    const TempFolder base;
    const std::string folder = sample::WriteSampleDossier(Options(base, version));
    for (const Held& held : stems) {
      const bool expected = held.from <= version && version < held.until;
      for (const std::string& suffix : held.perTradeDossier ? std::vector<std::string>{"001", "002"}
                                                           : std::vector<std::string>{"ABC"}) {
        const std::string path = folder + held.stem + suffix;
        // A mismatch ends the test here, so file_size below is not called on a missing file, where
        // it would throw.
        ASSERT_EQ(FileExists(path), expected) << held.stem << suffix;
        if (expected) {
          // The size follows from whole records alone: JOURN_71. must have 35 * 6 = 210 bytes.
          EXPECT_EQ(std::filesystem::file_size(path), held.recordLength * held.records) << path;
        }
      }
    }
  }
}

TEST(SampleWriter, TheGeneralAccountsOfLaterVersionsAreTheFirstOnesWidenedByTheRows) {
  // Two folders are needed because the writer refuses a folder that already holds files.
  const TempFolder oldBase;
  const TempFolder newBase;
  const ByteString old = ReadFile(sample::WriteSampleDossier(Options(oldBase, 0)) + "S-VRN_G2.ABC");
  const ByteString widened = ReadFile(sample::WriteSampleDossier(Options(newBase, 80)) + "CPT_G_72.ABC");
  ASSERT_EQ(old.size(), 4u * 51);
  ASSERT_EQ(widened.size(), 4u * 67);
  for (std::size_t i = 0; i < 4; ++i) {
    // The cut at 34 falls after the 4-byte number and the 30-byte name, and the parts add up to 34
    // + 15 + 17 + 1 = 67 bytes.
    const ByteString record = old.substr(i * 51, 51);
    // A space appended, then 15 spaces after the 30-character account name.
    EXPECT_EQ(widened.substr(i * 67, 67), record.substr(0, 34) + ByteString(15, ' ') + record.substr(34) + " ");
  }
  // The loop compares two outputs of the same writer and would pass if both were wrong alike, so
  // the first record is also held against fixed bytes.
  EXPECT_EQ(old.substr(0, 4), I32(10200000));
  EXPECT_EQ(old.substr(4, 30), Text("Fonds associatif", 30));
}

TEST(SampleWriter, HeaderExercisesAndTradeDossiersHoldWhatTheUpdateReads) {
  const TempFolder base;
  sample::SampleOptions options = Options(base, 150);
  options.exercises = 4;
  options.tradeDossiers = 3;
  const std::string folder = sample::WriteSampleDossier(options);

  const ByteString header = ReadFile(folder + "S-VRN_NM.ABC");
  ASSERT_EQ(header.size(), 141u);
  // The data version is the last two bytes of the header, at offsets 139 and 140.
  EXPECT_EQ(header.substr(139), I16(150));

  const ByteString exercises = ReadFile(folder + "S-VRN_EX.ABC");
  ASSERT_EQ(exercises.size(), 4u * 26);
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  // The newest sample exercise is the previous calendar year and the list runs oldest first: in
  // 2025, four exercises are 2021 to 2024.
  const int lastYear = static_cast<int>(today.year()) - 1;
  for (std::size_t n = 0; n < 4; ++n) {
    const ByteString record = exercises.substr(n * 26, 26);
    // Adding 100 before dropping the first digit keeps a leading zero: 2005 gives 105 and then
    // "05".
    const std::string yy = std::to_string(100 + (lastYear - 3 + static_cast<int>(n)) % 100).substr(1);
    EXPECT_EQ(record.substr(0, 16), "01/01/" + yy + "31/12/" + yy);
    EXPECT_TRUE(IsExercisePresent(AsBytes(record))) << record;
  }

  const ByteString tradeDossiers = ReadFile(folder + "C983_DOS.ABC");
  ASSERT_EQ(tradeDossiers.size(), 3u * 542);
  // The literal for the third mode is split because a hex escape takes in the hex digits that
  // follow it, here the "ce" of "ces".
  const std::vector<std::string> modes{"Virement", "Ch\xE8que", "Esp\xE8" "ces", "Carte", "Pr\xE9l\xE8vement"};
  for (std::size_t t = 0; t < 3; ++t) {
    const ByteString record = tradeDossiers.substr(t * 542, 542);
    // The last three bytes hold the trade dossier's number, 001 to 003; the fixed "00" fits
    // numbers up to 9.
    EXPECT_EQ(record.substr(539), "00" + std::to_string(t + 1));
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_EQ(TradeDossierRecord::PaymentModeName(AsBytes(record), k), Text(modes[k], 12));
    }
  }
}

TEST(SampleWriter, RefusesBadOptionsAndAFolderThatAlreadyHoldsFiles) {
  const TempFolder base;
  // Each change spoils one field of options that are otherwise accepted, so the throw must come
  // from that field. The lambdas capture nothing, which lets them convert to plain function
  // pointers.
  for (const auto& change : std::vector<void (*)(sample::SampleOptions&)>{
           [](sample::SampleOptions& o) { o.code = "A/C"; },
           [](sample::SampleOptions& o) { o.exercises = 100; },
           [](sample::SampleOptions& o) { o.version = 40000; },
           [](sample::SampleOptions& o) { o.records = -1; },
       }) {
    sample::SampleOptions options = Options(base, 0);
    change(options);
    EXPECT_THROW(sample::WriteSampleDossier(options), std::invalid_argument);
  }
  // The refusals must come before anything is written, so the folder is still empty after four
  // failed calls.
  EXPECT_TRUE(SnapshotTree(base.Path()).empty());

  // This first call succeeds and fills the folder; the second is refused although it asks for
  // another version.
  sample::WriteSampleDossier(Options(base, 0));
  EXPECT_THROW(sample::WriteSampleDossier(Options(base, 80)), std::invalid_argument);
}

}  // namespace
}  // namespace du::test
