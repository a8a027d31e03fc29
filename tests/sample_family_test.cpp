// The sample writer's families of files: which file a dossier of each version holds, as the
// layout catalogue says; the records of each file made from the base record as its declared
// layout places it; and samples of older versions, updated, holding what the sample of
// release 17.1 holds, which checks the update's widenings against an independent writer.
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layouts/catalogue.h"
#include "tests/test_support.h"
#include "tools/sample_family.h"
#include "tools/sample_resized_files.h"

namespace du::test {
namespace {

sample::SampleContext ContextOf(int version, const std::string& out = "unused") {
  sample::SampleOptions options;
  options.out = out;
  options.version = version;
  return sample::SampleContext(options);
}

std::string StemsOf(const std::vector<FileStem>& files) {
  std::string stems;
  for (const FileStem& file : files) stems += std::string(file.stem) + " ";
  return stems;
}

TEST(SampleFamily, AVersionHoldsTheFileOfItsFamilyThatTheCatalogueSays) {
  const sample::RecordFamily articles(stem::ARTIC_55, {stem::C992_ART});
  EXPECT_TRUE(StemsOf(articles.Files()).starts_with("C992_ART. ARTIC_55. ARTIC_74. ARTIC_75. ARTIC_17. "));
  const sample::RecordFamily analytic(stem::S_VRN_CA);
  EXPECT_TRUE(StemsOf(analytic.Files()).starts_with("S-VRN_CA. CPT_A_71. CPT_A_72. CPT_A_73. "));
  const sample::RecordFamily customers(stem::CLIEN_55, {stem::C995_CLI, stem::C204_CLI});
  struct Held {
    int version;
    const sample::RecordFamily& family;
    std::string files;
  };
  for (const Held& held : std::vector<Held>{{-1, articles, "C992_ART. "},
                                            {62, articles, "C992_ART. "},
                                            {63, articles, "ARTIC_55. "},
                                            {121, articles, "ARTIC_74. "},
                                            {130, articles, "ARTIC_75. "},
                                            {171, articles, "ARTIC_17. "},
                                            {79, analytic, "S-VRN_CA. "},  // never the files of one run
                                            {80, analytic, "CPT_A_72. "},
                                            {120, analytic, "CPT_A_73. "},
                                            {0, customers, "C995_CLI. C204_CLI. "},
                                            {63, customers, "CLIEN_55. "}}) {
    SCOPED_TRACE(held.version);
    EXPECT_EQ(StemsOf(held.family.HeldBy(ContextOf(held.version))), held.files);
  }
  // The last file of a family is the current one, up to the highest version.
  EXPECT_EQ(StemsOf(articles.HeldBy(ContextOf(32767))), StemsOf({articles.Files().back()}));
  EXPECT_EQ(articles.OneHeldBy(ContextOf(130))->stem, "ARTIC_75.");
  EXPECT_EQ(sample::RecordFamily(stem::C983_REC).OneHeldBy(ContextOf(65)), nullptr);
  EXPECT_THROW(customers.OneHeldBy(ContextOf(0)), std::logic_error);
}

TEST(SampleFamily, RefusesFilesOutsideTheFamilyAndStemsTheCatalogueLacks) {
  EXPECT_THROW(sample::RecordFamily(stem::ARTIC_55, {stem::CLIEN_55}), std::logic_error);  // not shorter
  EXPECT_THROW(sample::RecordFamily(stem::CLIEN_55, {stem::S_VRN_G2}), std::logic_error);  // another scope
  const TempFolder temp;
  const sample::SampleContext sample = ContextOf(0, temp.Path());
  EXPECT_THROW(sample::RecordFamily(stem::ARTIC_55).Write(sample, stem::LGFCT_74, temp.Path() + "x", 1,
                                                          [](std::int64_t, ByteSpan) {}),
               std::logic_error);
  EXPECT_FALSE(FileExists(temp.Path() + "x"));
  EXPECT_THROW(sample.Holds(FileStem{"NOPE_00.", 10, Scope::kDossier}), std::logic_error);
}

// Every byte of a base record set, none of them a space or a zero byte, so that where each
// one goes shows.
void FillPattern(std::int64_t index, ByteSpan record) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    record[i] = static_cast<Byte>('A' + (i * 7 + static_cast<std::size_t>(index)) % 58);
  }
}

// The bytes of each member name of a layout, its parts one after the other.
std::map<std::string, ByteString> BytesByName(const ByteString& record, const std::vector<Member>& members) {
  std::map<std::string, ByteString> bytes;
  for (const Member& m : members) bytes[std::string(m.name)] += record.substr(m.offset, m.width);
  return bytes;
}

TEST(SampleFamily, EachFileHoldsTheBaseRecordWhereItsDeclaredLayoutPutsIt) {
  const std::vector<sample::RecordFamily> families{
      sample::RecordFamily(stem::CLIEN_55, {stem::C995_CLI, stem::C204_CLI}),
      sample::RecordFamily(stem::C203_FCT, {stem::C994_FCT}),
      sample::RecordFamily(stem::C203_CMD, {stem::C994_CMD}),
      sample::RecordFamily(stem::ARTIC_55, {stem::C992_ART}),
      sample::RecordFamily(stem::LGFCT_55, {stem::C983_LFT}),
      sample::RecordFamily(stem::LGCMD_55, {stem::C991_LCM}),
      sample::RecordFamily(stem::S_VRN_J2), sample::RecordFamily(stem::S_VRN_G2),
      sample::RecordFamily(stem::C204_BNQ), sample::RecordFamily(stem::C201_LIB),
      sample::RecordFamily(stem::S_VRN_CA), sample::RecordFamily(stem::S_VRN_SC),
      sample::RecordFamily(stem::C201_IMM), sample::RecordFamily(stem::LFCT_H13),
  };
  const TempFolder temp;
  const sample::SampleContext sample = ContextOf(0, temp.Path());
  for (const sample::RecordFamily& family : families) {
    const FileStem& base = family.Base();
    SCOPED_TRACE(std::string(base.stem));
    std::vector<Byte> pattern(base.recordLength);
    FillPattern(2, pattern);
    const ByteString baseRecord(pattern.begin(), pattern.end());
    const std::map<std::string, ByteString> baseMembers = BytesByName(baseRecord, FindLayout(base.stem)->members);
    bool older = true;
    for (const FileStem& file : family.Files()) {
      SCOPED_TRACE(std::string(file.stem));
      const std::string path = temp.Path() + std::string(file.stem) + "X";
      family.Write(sample, file, path, 2, FillPattern);
      const ByteString written = ReadFile(path);
      ASSERT_EQ(written.size(), 2 * file.recordLength);
      const ByteString record = written.substr(file.recordLength);
      older = older && file.stem != base.stem;
      if (older) {
        EXPECT_EQ(record, baseRecord.substr(0, file.recordLength));
        continue;
      }
      // Each member of the base, under its name, with spaces after it where a widening
      // lengthened it; each other member holds the fill of the widening that made it.
      const std::vector<Member>& members = FindLayout(file.stem)->members;
      const std::map<std::string, ByteString> fileMembers = BytesByName(record, members);
      for (const auto& [name, bytes] : baseMembers) {
        ASSERT_TRUE(fileMembers.contains(name)) << name;
        const ByteString& held = fileMembers.at(name);
        EXPECT_EQ(held.substr(0, bytes.size()), bytes) << name;
        EXPECT_EQ(held.substr(bytes.size()), ByteString(held.size() - bytes.size(), ' ')) << name;
      }
      for (const Member& m : members) {
        if (baseMembers.contains(std::string(m.name))) continue;
        const ByteString bytes = record.substr(m.offset, m.width);
        EXPECT_TRUE(bytes == ByteString(m.width, ' ') || bytes == ByteString(m.width, '\0')) << m.name << "@" << m.offset;
      }
    }
  }

  // Which fill: an article of release 17.1 holds 7 spaces (R15), 40 spaces (R21) and 10 zero
  // bytes (R18).
  const sample::RecordFamily articles(stem::ARTIC_55);
  articles.Write(sample, stem::ARTIC_17, temp.Path() + "ARTIC_17.X", 1, FillPattern);
  std::vector<Byte> pattern(stem::ARTIC_55.recordLength);
  FillPattern(1, pattern);
  const ByteString p(pattern.begin(), pattern.end());
  EXPECT_EQ(ReadFile(temp.Path() + "ARTIC_17.X"), p.substr(0, 8) + ByteString(7, ' ') + p.substr(8, 40) +
                                                      ByteString(40, ' ') + p.substr(48) + ByteString(10, '\0'));
}

// A dossier of `version` holding, for one trade dossier, what the sample writes of the files
// the update only widens and of the commercial files; returns its folder.
std::string WriteWidenedSample(const std::string& base, int version) {
  sample::SampleOptions options;
  options.out = base + "base";
  options.version = version;
  options.tradeDossiers = 1;
  options.records = 8;
  sample::SampleContext sample(options);
  std::filesystem::create_directories(sample.Folder());
  WriteFile(sample.Folder() + "S-VRN_NM.ABC", HeaderBytesWithVersion(static_cast<std::int16_t>(version)));
  WriteFile(sample.Folder() + "C983_DOS.ABC", TradeDossierBytes("001", {"Ch\xE8que", "Esp\xE8" "ces"}));
  sample::WriteResizedFiles(sample);
  sample::WriteCommercialFiles(sample);
  return sample.Folder();
}

// The name of the trade dossier's or the dossier's file of this stem in WriteWidenedSample.
std::string NameInWidenedSample(const FileStem& file) {
  return std::string(file.stem) + (file.scope == Scope::kTradeDossier ? "001" : "ABC");
}

// The sample of each version is written from the declared layouts of that version; the update
// of it must give what the sample of the current release holds. (Customers of the first
// releases are kept apart: their files have no room for a delivery address of their own.)
TEST(SampleFamily, TheUpdateBringsTheSampleOfEveryOlderVersionToTheSampleOfTheCurrentRelease) {
  const std::vector<sample::RecordFamily> families{
      sample::RecordFamily(stem::C204_BNQ), sample::RecordFamily(stem::C201_LIB),
      sample::RecordFamily(stem::S_VRN_CA), sample::RecordFamily(stem::S_VRN_SC),
      sample::RecordFamily(stem::C201_IMM), sample::RecordFamily(stem::LFCT_H13),
      sample::RecordFamily(stem::C203_FCT, {stem::C994_FCT}),
      sample::RecordFamily(stem::C203_CMD, {stem::C994_CMD}),
      sample::RecordFamily(stem::ARTIC_55, {stem::C992_ART}),
      sample::RecordFamily(stem::LGFCT_55, {stem::C983_LFT}),
      sample::RecordFamily(stem::LGCMD_55, {stem::C991_LCM}),
  };
  const sample::RecordFamily customers(stem::CLIEN_55, {stem::C995_CLI, stem::C204_CLI});
  const TempFolder current;
  const std::string expected = WriteWidenedSample(current.Path(), CurrentDataVersion());
  const sample::SampleContext currentSample = ContextOf(CurrentDataVersion());
  for (const int version : {0, 62, 63, 64, 65, 79, 80, 119, 120, 121, 129, 130, 131, 170}) {
    SCOPED_TRACE(version);
    const TempFolder temp;
    const std::string folder = WriteWidenedSample(temp.Path(), version);
    const RunResult run = RunUpdate("ABC", temp.Path() + "base/");
    ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
    for (const sample::RecordFamily& family : families) {
      const std::string name = NameInWidenedSample(*family.OneHeldBy(currentSample));
      const ByteString bytes = ReadFile(folder + name);
      EXPECT_FALSE(bytes.empty()) << name;
      EXPECT_EQ(bytes, ReadFile(expected + name)) << name;
    }
    if (version >= 63) {
      const std::string name = NameInWidenedSample(*customers.OneHeldBy(currentSample));
      EXPECT_EQ(ReadFile(folder + name), ReadFile(expected + name)) << name;
    }
  }
}

}  // namespace
}  // namespace du::test
