// The sample writer's contributions, payments and tax receipts, brought by the conversions of
// the old releases to their last old layouts.
#include <gtest/gtest.h>

#include "plan/families.h"
#include "tests/test_support.h"
#include "tools/sample_context.h"

namespace du::test {
namespace {

TEST(SampleMemberships, OldReleasesFilesReachTheLastOldLayouts) {
  for (const int version : {0, 62, 63, 64}) {
    SCOPED_TRACE(version);
    DossierFixture dossier;
    sample::SampleOptions options;
    options.out = dossier.Base();
    options.version = version;
    options.tradeDossiers = 2;
    options.records = 20;
    sample::SampleContext context(options);
    sample::WriteMembershipFiles(context);
    // The trade dossiers as the sample core writes them, with their payment modes.
    const std::vector<std::string> modes{"Virement", "Ch\xE8que", "Esp\xE8" "ces", "Carte", "Pr\xE9l\xE8vement"};
    WriteFile(dossier.File("C983_DOS.ABC"), TradeDossierBytes("001", modes) + TradeDossierBytes("002", modes));
    dossier.Context().dataVersion = static_cast<std::int16_t>(version);

    ConvertContributionsAndPayments(dossier.Steps());
    ConvertTaxReceiptsTo80(dossier.Steps());

    std::vector<std::string> files;
    for (const auto& [name, bytes] : Snapshot(dossier.Folder())) files.push_back(name);
    EXPECT_EQ(files, (std::vector<std::string>{"C983_DOS.ABC", "COTIS_64.001", "COTIS_64.002", "RFISC_80.001",
                                               "RFISC_80.002", "VERST_70.001", "VERST_70.002"}));
    for (const std::string code : {"001", "002"}) {
      const ByteString contributions = ReadFile(dossier.File("COTIS_64." + code));
      const ByteString payments = ReadFile(dossier.File("VERST_70." + code));
      ASSERT_EQ(contributions.size(), 20u * 278);
      ASSERT_EQ(payments.size(), 20u * 56);
      EXPECT_EQ(ReadFile(dossier.File("RFISC_80." + code)).size(), 20u * 256);
      std::string letters;
      for (std::size_t i = 0; i < 20; ++i) {
        // Payment code and payment-mode index of the contribution and of the payment.
        for (const auto& [letter, index] : {std::pair{contributions[i * 278 + 190], contributions[i * 278 + 277]},
                                            std::pair{payments[i * 56 + 12], payments[i * 56 + 13]}}) {
          letters += letter;
          if (letter != 'A') {
            EXPECT_EQ(index, letter == 'C' ? 1 : 2) << letter;
          }
        }
      }
      EXPECT_EQ(letters.find_first_not_of("CEA"), std::string::npos) << letters;
      EXPECT_NE(letters.find('C'), std::string::npos);
      EXPECT_NE(letters.find('E'), std::string::npos);
      EXPECT_NE(letters.find('A'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace du::test
