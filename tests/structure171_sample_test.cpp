// The sample writer's inputs of the release 17.1 update: which files each version holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/test_support.h"
#include "tools/sample_context.h"

namespace du {
namespace {

// Each version gets a fresh folder, so a file left by one case can't satisfy the next. The set of
// names written is compared whole, which catches an extra file as well as a missing one.
TEST(SampleStructure171Inputs, WritesTheFilesOfEachVersionWithPlausibleCodes) {
  struct Case {
    int version;
    std::set<std::string> files;
  };
  const std::set<std::string> prgOnly{"ECR_PRG.ABC"};
  const std::set<std::string> with70{"ECR_PRG.ABC", "RECOU_70.001", "ACOMP_70.001", "VERST_70.001"};
  const std::set<std::string> with73{"ECR_PRG.ABC",  "RECOU_70.001", "ACOMP_70.001",
                                     "VERST_70.001", "COTIS_73.001", "RFISC_73.001"};
  // The versions sit on both sides of each change: 64 and 65 bring in the three _70 files, 119 and
  // 120 the two _73 files, and 171 expects an empty folder.
  for (const Case& c : {Case{0, prgOnly}, Case{64, prgOnly}, Case{65, with70}, Case{119, with70},
                        Case{120, with73}, Case{170, with73}, Case{171, {}}}) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    test::TempFolder base;
    sample::SampleOptions options;
    options.out = base.Path();
    options.version = c.version;
    options.tradeDossiers = 1;
    options.records = 40;
    sample::SampleContext sample(options);
    std::filesystem::create_directories(sample.Folder());
    sample::WriteStructure171Inputs(sample);

    std::set<std::string> written;
    for (const auto& [name, bytes] : test::Snapshot(sample.Folder())) written.insert(name);
    EXPECT_EQ(written, c.files);
    if (c.files.count("VERST_70.001") != 0) {
      const test::ByteString payments = test::ReadFile(sample.Folder() + "VERST_70.001");
      // Forty records of 56 bytes make 2240 bytes. A wrong size ends the test here, before the
      // loop below indexes into the records.
      ASSERT_EQ(payments.size(), 40u * 56);
      for (std::size_t at = 0; at < payments.size(); at += 56) {
        EXPECT_NE(std::string("CEA").find(payments[at + 12]), std::string::npos);
        EXPECT_LE(static_cast<unsigned char>(payments[at + 13]), 4);
      }
    }
    if (c.files.count("RFISC_73.001") != 0) {
      const test::ByteString receipts = test::ReadFile(sample.Folder() + "RFISC_73.001");
      const std::set<std::string> codes{"C  ", "E  ", "V  ", "T  ", "A  ", "NON", "NNO", "ONN", "OUI"};
      // A code fills three bytes, padded on the right with spaces, so "C  " is accepted where a
      // bare "C" would not compare equal.
      for (std::size_t at = 0; at < receipts.size(); at += 258) {
        EXPECT_EQ(codes.count(receipts.substr(at + 193, 3)), 1u);
      }
    }
  }
}

}  // namespace
}  // namespace du
