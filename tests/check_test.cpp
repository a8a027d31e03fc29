// The check: what an update would do, told without changing anything, and told exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/check_text.h"
#include "run/batch_check.h"
#include "run/command_line.h"
#include "run/dossier_check.h"
#include "conversions/catalogue.h"
#include "tests/check_prediction.h"
#include "tests/crash_scenarios.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du {
namespace {

using test::ByteString;

TEST(Check, PredictsTheFolderEveryUpdateLeavesAndChangesNothing) {
  std::vector<test::CrashScenario> scenarios = test::SampleScenarios(7);
  scenarios.push_back(test::EmptyFolderScenario());
  scenarios.push_back(test::LeftoverScenario());
  for (const test::CrashScenario& scenario : scenarios) {
    test::TempFolder base;
    scenario.write(base.Path());
    test::ExpectCheckPredictsUpdate("ABC", base.Path(), scenario.name);
  }
}

TEST(Check, PredictsDamagedDossiersAndInterruptedUpdates) {
  struct Case {
    std::string name;
    std::function<void(const std::string& folder)> damage;
  };
  const std::vector<Case> cases{
      {"partial trailing records", [](const std::string& folder) {
         for (const char* name : {"C995_CLI.001", "S-VRN21.ABC", "C204_BNQ.ABC"}) {
           std::ofstream(folder + name, std::ios::app | std::ios::binary) << "xyz";
         }
       }},
      {"short header", [](const std::string& folder) { std::filesystem::resize_file(folder + "S-VRN_NM.ABC", 100); }},
      {"no header", [](const std::string& folder) { std::filesystem::remove(folder + "S-VRN_NM.ABC"); }},
      {"leftovers of an interrupted run", [](const std::string& folder) {
         test::WriteFile(folder + "CLIEN_55.001.dossier-update-new", "half");
         test::WriteFile(folder + "C203_FCT.001.dossier-update-tmp", "half");
       }},
      {"unknown file", [](const std::string& folder) { test::WriteFile(folder + "NOTES.TXT", "notes"); }},
      {"too many records for a 16-bit count", [](const std::string& folder) {
         test::WriteFile(folder + "C995_CLI.001", ByteString(390 * 32768, 'c'));
       }},
  };
  for (const Case& c : cases) {
    test::TempFolder base;
    test::SampleScenarios(5).front().write(base.Path());  // version 0: every stage runs
    c.damage(base.Path() + "S-VRN.ABC/");
    test::ExpectCheckPredictsUpdate("ABC", base.Path(), c.name);
  }

  // An update interrupted after its journal was written: the check sees it finished.
  test::TempFolder base;
  test::SampleScenarios(5).back().write(base.Path());
  test::CrashDuringCommit(base.Path());
  test::ExpectCheckPredictsUpdate("ABC", base.Path(), "interrupted commit");
}

CheckReport CheckIn(const std::string& base) {
  SilentProgress progress;
  Dossier dossier(SystemFileSystem(), progress);
  const DossierLocation location = LocateDossier("ABC", base);
  dossier.code = location.code;
  dossier.folder = location.folder;
  return CheckDossier(dossier);
}

bool HasNote(const std::vector<CheckNote>& notes, const std::string& file, const std::string& words) {
  return std::any_of(notes.begin(), notes.end(), [&](const CheckNote& note) {
    return note.file == file && note.message.find(words) != std::string::npos;
  });
}

TEST(Check, WarnsOfWhatAPersonShouldKnowBeforeTheUpdate) {
  test::TempFolder base;
  test::SampleScenarios(5).front().write(base.Path());
  const std::string folder = base.Path() + "S-VRN.ABC/";
  std::ofstream(folder + "C995_CLI.001", std::ios::app | std::ios::binary) << "xyz";
  test::WriteFile(folder + "CLIEN_73.001", ByteString(622 * 2, ' '));  // a later layout, filled already
  test::WriteFile(folder + "C994_FCT.001.dossier-update-new", "half");
  test::WriteFile(folder + "NOTES.TXT", "notes");
#ifndef _WIN32  // Windows lets no ordinary user make a link
  std::filesystem::create_symlink("/etc/hostname", folder + "LINK.ABC");
#endif
  ByteString tradeDossiers = test::ReadFile(folder + "C983_DOS.ABC");
  tradeDossiers += tradeDossiers.substr(0, 542);  // a second trade dossier "001"
  test::WriteFile(folder + "C983_DOS.ABC", tradeDossiers);

  const CheckReport report = CheckIn(base.Path());
  EXPECT_EQ(report.GetOutcome(), CheckReport::Outcome::kWarnings) << CheckReportText(report);
  EXPECT_EQ(report.ExitStatus(), 2);
  EXPECT_TRUE(HasNote(report.warnings, "C995_CLI.001", "3 bytes")) << CheckReportText(report);
  EXPECT_TRUE(HasNote(report.warnings, "C994_FCT.001.dossier-update-new", "interrupted update"));
  EXPECT_TRUE(HasNote(report.warnings, "NOTES.TXT", "not a file of the dossier"));
#ifndef _WIN32
  EXPECT_TRUE(HasNote(report.warnings, "LINK.ABC", "symbolic link"));
#endif
  EXPECT_TRUE(HasNote(report.warnings, "C983_DOS.ABC", "same trade-dossier code '001'"));
  EXPECT_TRUE(report.blockers.empty());

  // An old file of the folder that stays beside its filled new file (version 119: the
  // customers are widened from "CLIEN_55." to "CLIEN_73.").
  test::TempFolder older;
  test::SampleScenarios(5)[4].write(older.Path());
  test::WriteFile(older.Path() + "S-VRN.ABC/CLIEN_73.001", ByteString(622 * 2, ' '));
  const CheckReport kept = CheckIn(older.Path());
  EXPECT_TRUE(HasNote(kept.warnings, "CLIEN_55.001", "'CLIEN_73.001' already holds 2 records")) << CheckReportText(kept);
  EXPECT_TRUE(kept.after.contains("CLIEN_55.001"));

#ifndef _WIN32  // Windows finds a name in any letter case
  // A file the update reads, present only under a name in another letter case, stops the
  // run before anything changes: the check says so with the run's own message.
  test::TempFolder lowerCase;
  test::SampleScenarios(5).front().write(lowerCase.Path());
  const std::string lowerFolder = lowerCase.Path() + "S-VRN.ABC/";
  std::filesystem::rename(lowerFolder + "C204_BNQ.ABC", lowerFolder + "c204_bnq.abc");
  const CheckReport blocked = CheckIn(lowerCase.Path());
  EXPECT_EQ(blocked.GetOutcome(), CheckReport::Outcome::kBlocked) << CheckReportText(blocked);
  ASSERT_EQ(blocked.blockers.size(), 1U) << CheckReportText(blocked);
  EXPECT_NE(blocked.blockers[0].message.find("'c204_bnq.abc', whose name differs only in letter case"), std::string::npos)
      << CheckReportText(blocked);
#endif
}

TEST(Check, BlockersCarryTheUpdatesOwnMessage) {
  test::TempFolder base;
  test::SampleScenarios(5).front().write(base.Path());
  const std::string folder = base.Path() + "S-VRN.ABC/";
  test::WriteFile(folder + "C995_CLI.001", ByteString(390 * 32768, 'c'));
  const CheckReport tooMany = CheckIn(base.Path());
  const test::RunResult run = test::RunUpdate("ABC", base.Path());
  ASSERT_EQ(run.exitStatus, 1);
  ASSERT_EQ(tooMany.blockers.size(), 1U) << CheckReportText(tooMany);
  EXPECT_EQ(tooMany.blockers[0].file, "C995_CLI.001");
  EXPECT_NE(run.errorOutput.find(tooMany.blockers[0].message), std::string::npos) << run.errorOutput;
  EXPECT_EQ(tooMany.ExitStatus(), 1);

  // Another run holds the dossier: the check says so, and takes no lock itself.
  test::WriteFile(folder + "C995_CLI.001", "");
  std::unique_ptr<File> header = SystemFileSystem().Open(folder + "S-VRN_NM.ABC", OpenMode::kRead);
  ASSERT_TRUE(header->TryLockExclusive());
  const CheckReport locked = CheckIn(base.Path());
  header.reset();
  ASSERT_EQ(locked.blockers.size(), 1U) << CheckReportText(locked);
  EXPECT_NE(locked.blockers[0].message.find("being updated by another run"), std::string::npos);
  EXPECT_EQ(CheckIn(base.Path()).ExitStatus(), 0) << "the check let go of the lock it tried";
}

TEST(Check, TheExecutableTellsItsOutcomeByItsExitStatusAndItsJsonDocument) {
  test::TempFolder base;
  test::SampleScenarios(3).back().write(base.Path());
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const auto check = [&] { return test::RunProgram(DU_UPDATE_EXE, {"--check", "--json", "ABC", base.Path()}); };
  const auto before = test::SnapshotTree(base.Path());

  const test::RunResult ok = check();
  EXPECT_EQ(ok.exitStatus, 0) << ok.output << ok.errorOutput;
  EXPECT_NE(ok.output.find("\"outcome\": \"ok\""), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("\"stages\": [171]"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("\"COTIS_17.001\": "), std::string::npos) << ok.output;

  test::WriteFile(folder + "NOTES.TXT", "notes");
  const test::RunResult warned = check();
  EXPECT_EQ(warned.exitStatus, 2) << warned.output;
  EXPECT_NE(warned.output.find("{\"file\": \"NOTES.TXT\", \"message\": "), std::string::npos) << warned.output;

  ByteString tradeDossiers = test::ReadFile(folder + "C983_DOS.ABC");
  tradeDossiers.replace(539, 3, "0/1");
  test::WriteFile(folder + "C983_DOS.ABC", tradeDossiers);
  const auto damaged = test::SnapshotTree(base.Path());
  const test::RunResult blocked = check();
  EXPECT_EQ(blocked.exitStatus, 1) << blocked.output;
  EXPECT_NE(blocked.output.find("\"outcome\": \"blocked\""), std::string::npos) << blocked.output;
  EXPECT_EQ(test::SnapshotTree(base.Path()), damaged) << "the check changed the dossier";

  const test::RunResult text = test::RunProgram(DU_UPDATE_EXE, {"--check", "ABC", base.Path()});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_NE(text.output.find("blocked: refusing the trade-dossier code"), std::string::npos) << text.output;
  EXPECT_EQ(test::RunProgram(DU_UPDATE_EXE, {"--json", "ABC", base.Path()}).exitStatus, 1) << "--json alone is no check";
  (void)before;
}

// Every dossier of a practice at once: one clean, one with warnings, one whose update would
// fail; the check changes nothing, tells each in the order of their codes and sums them up.
TEST(Check, EveryDossierOfABaseFolderAtOnce) {
  test::TempFolder base;
  for (const char* code : {"XYZ", "ABC", "DEF"}) {
    sample::SampleOptions options;
    options.out = base.Path();
    options.code = code;
    options.version = 150;
    options.records = 3;
    sample::WriteSampleDossier(options);
  }
  test::WriteFile(base.Path() + "S-VRN.DEF/NOTES.TXT", "notes");  // an unknown file: a warning
  std::filesystem::remove(base.Path() + "S-VRN.XYZ/C983_DOS.XYZ");
  std::filesystem::create_directory(base.Path() + "S-VRN.XYZ/C983_DOS.XYZ");  // no regular file: the update fails
  const auto tree = test::SnapshotTree(base.Path());

  const std::vector<BatchDossier> dossiers = FindDossiers(SystemFileSystem(), base.Path());
  const std::vector<BatchCheckResult> results = CheckEveryDossier(SystemFileSystem(), dossiers, 2);

  EXPECT_TRUE(test::SnapshotTree(base.Path()) == tree);
  const std::string text = BatchCheckText(dossiers, results);
  ASSERT_EQ(results.size(), 3U) << text;
  ASSERT_TRUE(results[0].report && results[1].report && results[2].report) << text;
  EXPECT_EQ(results[0].report->GetOutcome(), CheckReport::Outcome::kOk) << text;
  EXPECT_EQ(results[1].report->GetOutcome(), CheckReport::Outcome::kWarnings) << text;
  EXPECT_EQ(results[2].report->GetOutcome(), CheckReport::Outcome::kBlocked) << text;
  EXPECT_NE(text.find("checked 3 dossiers: 1 ok, 1 with warnings, 1 would fail\n  XYZ: "), std::string::npos) << text;
  EXPECT_NE(text.find("C983_DOS.XYZ"), std::string::npos) << text;
  EXPECT_EQ(BatchCheckExitStatus(results), 1);
  EXPECT_EQ(BatchCheckExitStatus({results[0], results[1]}), 2);
  EXPECT_EQ(BatchCheckExitStatus({results[0]}), 0);
  const std::string json = BatchCheckJson(dossiers, results);
  EXPECT_TRUE(json.starts_with("{\n  \"outcome\": \"blocked\",\n  \"dossiers\": [\n    {\"code\": \"ABC\", \"folder\": ")) << json;
  EXPECT_NE(json.find("\"code\": \"DEF\", \"folder\": "), std::string::npos) << json;
}

}  // namespace
}  // namespace du
