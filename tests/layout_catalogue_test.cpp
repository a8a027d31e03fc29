// The catalogue of layouts: one layout per stem, members that cover each record exactly, the
// layouts of widened files derived from their resize rows, the data versions that hold each
// file and those whose release writes it, and data versions that agree with the files the
// sample writer puts in dossiers of each version.
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "layouts/catalogue.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

std::string Describe(const std::vector<Member>& members) {
  std::string text;
  for (const Member& m : members) text += std::string(m.name) + "@" + std::to_string(m.offset) + "+" + std::to_string(m.width) + " ";
  return text;
}

TEST(LayoutCatalogue, EveryStemHasOneLayoutCoveringItsRecordsExactly) {
  ASSERT_EQ(LayoutCatalogue().size(), kCatalogue.size());
  for (std::size_t i = 0; i < kCatalogue.size(); ++i) {
    const LayoutEntry& layout = LayoutCatalogue()[i];
    SCOPED_TRACE(std::string(layout.file.stem));
    EXPECT_EQ(layout.file.stem, kCatalogue[i].stem);
    EXPECT_EQ(FindLayout(kCatalogue[i].stem), &layout);
    EXPECT_LT(layout.versions.from, layout.versions.below);
    std::size_t next = 0;
    for (const Member& m : layout.members) {
      EXPECT_EQ(m.offset, next) << Describe(layout.members);
      EXPECT_GT(m.width, 0u);
      next = m.end();
    }
    EXPECT_EQ(next, layout.file.recordLength) << Describe(layout.members);
  }
  EXPECT_EQ(FindLayout("NOPE_00."), nullptr);
}

TEST(LayoutCatalogue, AWidenedFileHasTheMembersOfItsOldFileAroundTheInsertedBytes) {
  // R10 inserts 2 spaces before byte 7 of a customer: between CustomerText1 and Title.
  const LayoutEntry* customers = FindLayout("CLIEN_73.");
  ASSERT_NE(customers, nullptr);
  EXPECT_EQ(Describe({customers->members.begin(), customers->members.begin() + 3}),
            "CustomerText1@0+6 Inserted@6+2 Title@8+4 ");
  // R16 inserts 7 bytes before byte 11 of a document line: inside LineBytes1, cut in two.
  const LayoutEntry* lines = FindLayout("LGFCT_74.");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(Describe(lines->members), "LineBytes1@0+10 Inserted@10+7 LineBytes1@17+83 LineWord@100+2 ");
  // R5 appends one byte to a journal.
  EXPECT_EQ(Describe(FindLayout("JOURN_71.")->members), "Code@0+2 Text1@2+30 Word1@32+2 Text2@34+1 ");
  EXPECT_EQ(Describe(FindLayout("CPT_A_71.")->members), "RecordBytes@0+33 Inserted@33+1 ");
}

TEST(LayoutCatalogue, TellsTheStemsOfARecordLengthAndTheVersionsThatHoldThem) {
  std::vector<std::string> stems;
  for (const LayoutEntry* layout : LayoutsOfLength(62)) stems.emplace_back(layout->file.stem);
  EXPECT_EQ(stems, (std::vector<std::string>{"RECOU_70.", "ACOMP_70."}));
  EXPECT_TRUE(FindLayout("COTIS_73.")->versions.Holds(150));
  EXPECT_FALSE(FindLayout("COTIS_73.")->versions.Holds(171));
  EXPECT_TRUE(FindLayout("COTIS_17.")->versions.Holds(171));
  EXPECT_TRUE(FindLayout("COTIS_17.")->versions.Holds(32767));  // a current layout, up to the highest version
  EXPECT_FALSE(FindLayout("COTIS_17.")->versions.Holds(170));
  EXPECT_EQ(CurrentDataVersion(), 171);
}

// The files that replace each other from release to release, and, where a dossier of the
// first releases may hold several of them, below which version and how many.
struct FileFamily {
  std::vector<FileStem> files;
  int severalBelow = 0;
  int several = 1;
};

TEST(LayoutCatalogue, EveryFamilyHasOneWrittenFileAtEveryDataVersion) {
  using namespace stem;
  const std::vector<FileFamily> families{
      {{S_VRN_NM}}, {{S_VRN_EX}}, {{C983_DOS}}, {{C201_CDM}},
      {{S_VRN_G2, CPT_G_71, CPT_G_72}}, {{S_VRN_J2, JOURN_71}}, {{S_VRN_CA, CPT_A_71, CPT_A_72, CPT_A_73}},
      {{S_VRN_SC, SECTR_71}}, {{C204_BNQ, BANQUE_6}}, {{C201_LIB, LIB_STD6}}, {{C201_IMM, C202_IMM, IMMO131}},
      {{ECR_PRG, ECRPR_17}}, {{S_VRN1, ECR6, ECR12, ECR13, ECR17}}, {{S_VRN2, LGN61, LGN70, LGN71, LGN17}},
      {{C995_CLI, C202_CLI, C203_CLI, C204_CLI, CLIEN_55, CLIEN_73}, 63, 4},
      {{C994_FCT, C203_FCT, FACTU_73}}, {{C994_CMD, C203_CMD, CMMDE_73}},
      {{C992_ART, ARTIC_55, ARTIC_74, ARTIC_75, ARTIC_17}}, {{C983_LFT, LGFCT_55, LGFCT_74, LGFCT_17}},
      {{C991_LCM, LGCMD_55, LGCMD_74, LGCMD_17}}, {{LFCT_H13, LFCT_H17}}, {{C983_REC, RECOU_70, RECOU_17}},
      {{C991_ACP, ACOMP_70, ACOMP_17}}, {{C201_DNM, C202_DNM, COTIS_55, COTIS_64, COTIS_73, COTIS_17}, 63, 2},
      {{VERST_55, VERST_63, VERST_70, VERST_17}}, {{C201_RFI, RFISC_56, RFISC_80, RFISC_73, RFISC_17}, 80, 2},
  };
  std::size_t stems = 0;
  for (const FileFamily& family : families) stems += family.files.size();
  EXPECT_EQ(stems, kCatalogue.size()) << "a stem of the catalogue in no family, or in two";

  std::vector<int> versions{-32768, -1, 32766, 32767};
  for (int v = 0; v <= 200; ++v) versions.push_back(v);
  for (const FileFamily& family : families) {
    SCOPED_TRACE(std::string(family.files.front().stem));
    for (const int version : versions) {
      const auto v = static_cast<std::int16_t>(version);
      std::string written;
      for (const FileStem& file : family.files) {
        const LayoutEntry& layout = *FindLayout(file.stem);
        if (!layout.written.Holds(v)) continue;
        written += std::string(file.stem) + " ";
        // A file its release writes is one the update expects at that version.
        if (v >= 0) {
          EXPECT_TRUE(layout.versions.Holds(v)) << file.stem << " at " << version;
        }
      }
      const int expected = version < family.severalBelow ? family.several : 1;
      EXPECT_EQ(static_cast<int>(std::count(written.begin(), written.end(), ' ')), expected)
          << "data version " << version << ": " << written;
    }
  }
}

// The stem of a file name of the dossier: the longest stem of the catalogue the name starts with.
const LayoutEntry* LayoutOfFile(const std::string& name) {
  const LayoutEntry* found = nullptr;
  for (const LayoutEntry& layout : LayoutCatalogue()) {
    if (name.starts_with(layout.file.stem) && (found == nullptr || layout.file.stem.size() > found->file.stem.size())) {
      found = &layout;
    }
  }
  return found;
}

TEST(LayoutCatalogue, EverySampleFileBelongsToTheVersionsOfItsLayout) {
  for (const int version : {0, 62, 63, 64, 65, 79, 80, 119, 120, 121, 130, 131, 150, 170}) {
    SCOPED_TRACE("data version " + std::to_string(version));
    const TempFolder base;
    sample::SampleOptions options;
    options.out = base.Path();
    options.version = version;
    options.records = 3;
    const std::string folder = sample::WriteSampleDossier(options);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      const LayoutEntry* layout = LayoutOfFile(name);
      ASSERT_NE(layout, nullptr) << name;
      EXPECT_TRUE(layout->versions.Holds(static_cast<std::int16_t>(version))) << name;
      EXPECT_EQ(std::filesystem::file_size(entry.path()) % layout->file.recordLength, 0u) << name;
      ++files;
    }
    EXPECT_GT(files, 10);
  }
}

}  // namespace
}  // namespace du::test
