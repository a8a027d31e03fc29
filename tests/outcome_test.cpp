// The one line a run ends with: what happened to the dossier, counted from what the commit
// put in place; left out with --quiet, in French when the locale asks for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/outcome_line.h"
#include "tests/crash_scenarios.h"
#include "tests/fault_injection.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

TEST(OutcomeLine, SaysWhatHappenedWithCountsAndTime) {
  struct Case {
    RunReport report;
    double seconds;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{RunOutcome::kUpdated, 62, 171, {37, 12, 1000}}, 0.43, "ABC: updated from version 62 to 171, 37 files converted, 12 removed, 0.4 s"},
      {{RunOutcome::kUpdated, 170, 171, {1, 0, 10}}, 12.06, "ABC: updated from version 170 to 171, 1 file converted, 0 removed, 12.1 s"},
      {{RunOutcome::kAlreadyCurrent, 200, 200, {}}, 0.0, "ABC: already at version 200, nothing to do"},
      {{RunOutcome::kCreated, 0, 171, {5, 0, 0}}, 0.1, "ABC: no header found, created a new dossier at version 171"},
      {{RunOutcome::kCreated, 0, 171, {41, 38, 0}, {}, true}, 0.7,
       "ABC: no header found: updated from version 0 to 171, 41 files converted, 38 removed, 0.7 s"},
      {{RunOutcome::kFinished, 62, 171, {5, 3, 0}}, 0.1, "ABC: finished an interrupted update"},
  };
  for (const Case& c : cases) EXPECT_EQ(OutcomeLine("ABC", c.report, c.seconds), c.line);
}

// The names a run put in place (new or with other bytes) and the names it removed.
struct Change {
  std::size_t changedOrNew = 0;
  std::size_t removed = 0;
  std::size_t after = 0;
};

Change ChangeBetween(const std::map<std::string, ByteString>& before, const std::map<std::string, ByteString>& after) {
  Change change;
  change.after = after.size();
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (name != "S-VRN_NM.ABC" && (old == before.end() || old->second != bytes)) ++change.changedOrNew;
  }
  for (const auto& [name, bytes] : before) change.removed += after.count(name) == 0 ? 1u : 0u;
  return change;
}

TEST(Outcome, AnUpdateCountsTheFilesItConvertedAndRemoved) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const TempFolder base;
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", base.Path(), "--data-version", "62", "--trade-dossiers", "2"}).exitStatus, 0);
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const auto before = Snapshot(folder);

  const RunResult run = RunUpdate("ABC", base.Path());

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  const std::regex line("ABC: updated from version 62 to 171, ([0-9]+) files converted, ([0-9]+) removed, [0-9]+\\.[0-9] s\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.output, match, line)) << run.output;
  const Change change = ChangeBetween(before, Snapshot(folder));
  EXPECT_EQ(std::stoul(match[2]), change.removed);
  EXPECT_GT(change.removed, 0u);
  // Every new or changed file was put in place by the commit; a file rewritten with the same
  // bytes counts too, but never more than the files there are.
  EXPECT_GE(std::stoul(match[1]), change.changedOrNew);
  EXPECT_LE(std::stoul(match[1]), change.after);
  EXPECT_GT(change.changedOrNew, 0u);
}

TEST(Outcome, CurrentCreatedAndQuietRunsSayWhatTheyShould) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  struct Case {
    std::string what;
    bool header;  // a header of version 171 in the folder, or no file at all
    bool quiet;
    std::string output;
    bool unknownFile = false;  // a file the update does not know, which it warns of
  };
  const std::vector<Case> cases = {
      {"current", true, false, "ABC: already at version 171, nothing to do\n"},
      {"created", false, false, "ABC: no header found, created a new dossier at version 171\n"},
      {"quiet", false, true, ""},
      {"quiet, with a warning", false, true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DossierFixture fixture;
    if (c.header) WriteFile(fixture.File("S-VRN_NM.ABC"), HeaderBytesWithVersion(171));
    if (c.unknownFile) WriteFile(fixture.File("NOTES.ABC"), "notes");
    std::vector<std::string> arguments{"--no-window", "ABC", fixture.Base()};
    if (c.quiet) arguments.insert(arguments.begin(), "--quiet");

    const RunResult run = RunProgram(DU_UPDATE_EXE, arguments);

    EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
    EXPECT_EQ(run.output, c.output);
    // --quiet leaves out the outcome line, never a warning.
    if (c.unknownFile) {
      EXPECT_EQ(run.errorOutput, "ABC: warning: 'NOTES.ABC' is not a file of the dossier that the update knows; it stays as it is\n");
    } else if (c.quiet) {
      EXPECT_EQ(run.errorOutput, "") << "--quiet prints nothing but errors and warnings";
    }
    EXPECT_EQ(ReadFile(fixture.File("S-VRN_NM.ABC")).substr(139, 2), ByteString("\xAB\x00", 2));
  }
}

// A folder of old data files without a header: the run converts them from version 0, and says
// so rather than that it made a new dossier.
TEST(Outcome, ARunThatFindsNoHeaderBesideOldFilesSaysItUpdatedThem) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const TempFolder base;
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", base.Path(), "--data-version", "0", "--records", "3", "--trade-dossiers", "1"}).exitStatus, 0);
  fs::remove(base.Path() + "S-VRN.ABC/S-VRN_NM.ABC");

  const RunResult run = RunUpdate("ABC", base.Path());

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  const std::regex line("ABC: no header found: updated from version 0 to 171, ([0-9]+) files converted, [0-9]+ removed, [0-9]+\\.[0-9] s\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.output, match, line)) << run.output;
  EXPECT_GT(std::stoul(match[1]), 10u);
}

// A run stopped once its commit journal was written is finished by the next one, which says so.
TEST(Outcome, ARunThatFindsAnInterruptedCommitSaysItFinishedIt) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const PreparedDossier dossier(SampleScenarios(3).front());
  TempFolder counted(ScratchParent());
  dossier.CopyTo(counted.Path());
  FaultInjectingFileSystem counting;
  RunInProcess(counting, counted.Path());
  const FolderState uninterrupted = StateOf(PreparedDossier::FolderIn(counted.Path()));
  std::int64_t journalWritten = 0;
  while (journalWritten < counting.MutationCount() &&
         !(counting.Log()[static_cast<std::size_t>(journalWritten)].kind == "rename" &&
           counting.Log()[static_cast<std::size_t>(journalWritten)].path.ends_with(".dossier-update-commit"))) {
    ++journalWritten;
  }
  ASSERT_LT(journalWritten, counting.MutationCount());

  const TempFolder base;
  dossier.CopyTo(base.Path());
  FaultInjectingFileSystem crashing;
  crashing.InjectAt(journalWritten + 2, Fault::kCrash);  // the operation after the journal's publication
  EXPECT_THROW(RunInProcess(crashing, base.Path()), SimulatedCrash);
  ASSERT_TRUE(FileExists(PreparedDossier::FolderIn(base.Path()) + "S-VRN_NM.ABC.dossier-update-commit"));

  const RunResult run = RunUpdate("ABC", base.Path());

  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_EQ(run.output, "ABC: finished an interrupted update\n");
  EXPECT_EQ(Differences(uninterrupted, StateOf(PreparedDossier::FolderIn(base.Path()))), "");
}

// LANGUAGE asks for French when the locale is not plain "C"; C.UTF-8 is always there.
TEST(Outcome, MessagesComeInFrenchWhenTheLocaleAsksForIt) {
  const EnvironmentVariable all("LC_ALL", "C.UTF-8");
  const EnvironmentVariable language("LANGUAGE", "fr");
  DossierFixture fixture;
  const RunResult created = RunUpdate("ABC", fixture.Base());
  const RunResult refused = RunProgram(DU_UPDATE_EXE, {"AB", fixture.Base()});
  const TempFolder sample;
  ASSERT_EQ(RunProgram(DU_SAMPLE_EXE, {"--out", sample.Path(), "--data-version", "62", "--records", "3"}).exitStatus, 0);
  const RunResult updated = RunUpdate("ABC", sample.Path());
#ifdef DU_TEST_FRENCH
  // Decimals as French writes them.
  EXPECT_TRUE(std::regex_search(updated.output, std::regex(" [0-9]+,[0-9] s\n$"))) << updated.output;
  EXPECT_EQ(created.output, "ABC : aucun en-t\xC3\xAAte trouv\xC3\xA9, nouveau dossier cr\xC3\xA9\xC3\xA9 en version 171\n");
  EXPECT_NE(refused.errorOutput.find("exactement trois caract\xC3\xA8res, pas \xC2\xAB AB \xC2\xBB"), std::string::npos)
      << refused.errorOutput;
#else
  EXPECT_EQ(created.output, "ABC: no header found, created a new dossier at version 171\n");
  GTEST_SKIP() << "built without message catalogues: English only";
#endif
}

}  // namespace
}  // namespace du::test
