// A whole update of a version-0 dossier by the executable: the commercial files of every
// trade dossier reach the files and layouts of release 17.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/sample_context.h"

namespace du::test {
namespace {

std::size_t Records(const ByteString& file, std::size_t length) { return file.size() / length; }

// Writes a dossier at `version` whose trade dossiers hold the sample's commercial files, and
// returns its folder.
std::string WriteDossier(const sample::SampleOptions& options) {
  const std::string folder = options.out + "/S-VRN.ABC/";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "S-VRN_NM.ABC", HeaderBytesWithVersion(static_cast<std::int16_t>(options.version)));
  ByteString tradeDossiers;
  for (int t = 1; t <= options.tradeDossiers; ++t) {
    tradeDossiers += TradeDossierBytes(sample::SampleContext::TradeDossierCode(t), {"Ch\xE8que", "Virement", "Esp\xE8" "ces"});
  }
  WriteFile(folder + "C983_DOS.ABC", tradeDossiers);
  sample::SampleContext sample(options);
  sample::WriteCommercialFiles(sample);
  return folder;
}

TEST(CommercialEndToEnd, AVersion0DossierBringsItsCommercialFilesTo171) {
  TempFolder base;
  sample::SampleOptions options;
  options.out = base.Path() + "base";
  options.version = 0;
  options.tradeDossiers = 4;
  options.records = 12;
  const std::string folder = WriteDossier(options);
  const auto before = Snapshot(folder);

  const RunResult run = RunUpdate("ABC", options.out + "/");
  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  const auto after = Snapshot(folder);

  for (int t = 1; t <= options.tradeDossiers; ++t) {
    const std::string code = sample::SampleContext::TradeDossierCode(t);
    SCOPED_TRACE("trade dossier " + code);
    // A trade dossier that had "C204_CLI." keeps the "C203_CLI." its conversion created, empty.
    EXPECT_EQ(after.count("C203_CLI." + code) != 0 ? after.at("C203_CLI." + code) : "", "");
    for (const char* stem : {"C995_CLI.", "C202_CLI.", "C204_CLI.", "CLIEN_55.", "C994_FCT.", "C994_CMD.",
                             "C203_FCT.", "C203_CMD.", "C992_ART.", "ARTIC_55.", "ARTIC_74.", "ARTIC_75.",
                             "C983_LFT.", "C991_LCM.", "LGFCT_55.", "LGCMD_55.", "LGFCT_74.", "LGCMD_74."}) {
      EXPECT_EQ(after.count(stem + code), 0u) << stem;
    }

    // Customers: 2 spaces inserted at offset 6 by the widening of release 7.3; the texts in
    // the newer variant; the second address block as the first for the oldest customers.
    const bool oldest = before.count("C995_CLI." + code) != 0;
    const ByteString& old = before.at((oldest ? "C995_CLI." : "C204_CLI.") + code);
    const std::size_t oldLength = oldest ? 390 : 611;
    const ByteString& customers = after.at("CLIEN_73." + code);
    ASSERT_EQ(customers.size(), Records(old, oldLength) * 622);
    for (std::size_t r = 0; r < Records(old, oldLength); ++r) {
      EXPECT_EQ(FieldBytes(customers, 622, r, 0, 6), FieldBytes(old, oldLength, r, 0, 6));
      EXPECT_EQ(FieldBytes(customers, 622, r, 6, 2), "  ");
      EXPECT_EQ(FieldBytes(customers, 622, r, 8, 159), FieldBytes(old, oldLength, r, 6, 159));
      EXPECT_NE(FieldBytes(customers, 622, r, 317, 75).find('\t'), std::string::npos);
      EXPECT_EQ(FieldBytes(customers, 622, r, 428, 159), FieldBytes(old, oldLength, r, oldest ? 6 : 426, 159));
      EXPECT_EQ(FieldBytes(customers, 622, r, 613, 1), "N");
    }

    // Invoices and orders: the second block copied from the first, then widened.
    for (const auto& [oldStem, newStem] : {std::pair{"C994_FCT.", "FACTU_73."}, std::pair{"C994_CMD.", "CMMDE_73."}}) {
      const ByteString& documents = before.at(oldStem + code);
      const ByteString& widened = after.at(newStem + code);
      ASSERT_EQ(widened.size(), Records(documents, 286) * 448) << newStem;
      for (std::size_t r = 0; r < Records(documents, 286); ++r) {
        EXPECT_EQ(FieldBytes(widened, 448, r, 0, 8) + FieldBytes(widened, 448, r, 10, 278), FieldBytes(documents, 286, r, 0, 286));
        EXPECT_EQ(FieldBytes(widened, 448, r, 288, 159), FieldBytes(documents, 286, r, 8, 159));
      }
    }

    // Articles and lines reach their release 17.1 files, record for record.
    for (const auto& [oldStem, oldLength2, newStem, newLength] :
         {std::tuple{"C992_ART.", 81, "ARTIC_17.", 147}, std::tuple{"C983_LFT.", 93, "LGFCT_17.", 142},
          std::tuple{"C991_LCM.", 93, "LGCMD_17.", 142}}) {
      const ByteString& from = before.at(oldStem + code);
      const ByteString& to = after.at(newStem + code);
      const auto length = static_cast<std::size_t>(oldLength2);
      ASSERT_EQ(to.size(), Records(from, length) * static_cast<std::size_t>(newLength)) << newStem;
      for (std::size_t r = 0; r < Records(from, length); ++r) {
        EXPECT_EQ(FieldBytes(to, static_cast<std::size_t>(newLength), r, 0, 8), FieldBytes(from, length, r, 0, 8)) << newStem;
      }
    }

    // The settings: completed, payment classes from the trade dossier's modes, texts cleared.
    const ByteString& settings = after.at("C201_CDM." + code);
    ASSERT_EQ(settings.size(), 1049u);
    EXPECT_EQ(settings.substr(70, 5), "CCEAA");
    EXPECT_EQ(settings.substr(75, 90), Text("", 90));
    EXPECT_EQ(settings.substr(976, 6).find_first_not_of("ON"), std::string::npos);
  }
}

// The sample's files of every release are those the update expects at that release: each
// reaches its release 17.1 file, in whole records, and nothing older of it is left.
TEST(CommercialEndToEnd, SamplesOfEveryReleaseReachTheir171Files) {
  struct Final {
    std::string stem;
    std::size_t length;
  };
  const std::vector<Final> finals{{"CLIEN_73.", 622}, {"FACTU_73.", 448}, {"CMMDE_73.", 448},
                                  {"ARTIC_17.", 147}, {"LGFCT_17.", 142}, {"LGCMD_17.", 142}};
  for (const int version : {62, 63, 64, 119, 120, 121, 129, 130, 170}) {
    SCOPED_TRACE(version);
    TempFolder base;
    sample::SampleOptions options;
    options.out = base.Path() + "base";
    options.version = version;
    options.tradeDossiers = 3;
    options.records = 6;
    const std::string folder = WriteDossier(options);
    const RunResult run = RunUpdate("ABC", options.out + "/");
    ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;

    const auto after = Snapshot(folder);
    for (int t = 1; t <= options.tradeDossiers; ++t) {
      const std::string code = sample::SampleContext::TradeDossierCode(t);
      for (const Final& file : finals) {
        const ByteString& bytes = after.at(file.stem + code);
        EXPECT_FALSE(bytes.empty()) << file.stem << code;
        EXPECT_EQ(bytes.size() % file.length, 0u) << file.stem << code;
      }
      for (const char* stem : {"CLIEN_55.", "C203_FCT.", "C203_CMD.", "ARTIC_55.", "ARTIC_74.", "ARTIC_75.",
                               "LGFCT_55.", "LGFCT_74.", "LGCMD_55.", "LGCMD_74.", "C983_REC.", "C991_ACP."}) {
        EXPECT_EQ(after.count(stem + code), 0u) << stem << code;
      }
      EXPECT_EQ(after.at("C201_CDM." + code).size(), 1049u);
    }
  }
}

}  // namespace
}  // namespace du::test
