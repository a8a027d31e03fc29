// A run tells the warnings its check gives: the outcome line counts them, each follows on
// standard error, a batch's report lists them for each dossier and its summary names the
// dossiers that have some; the run still ends with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "app/batch_output.h"
#include "app/check_text.h"
#include "app/outcome_line.h"
#include "base/json_text.h"
#include "run/command_line.h"
#include "run/dossier_check.h"
#include "run/update_warnings.h"
#include "base/errors.h"
#include "tests/check_prediction.h"
#include "tests/test_support.h"
#include "tools/sample_writer.h"

namespace du::test {
namespace {

namespace fs = std::filesystem;

void WriteSample(const std::string& base, const std::string& code, int version, std::uint32_t seed) {
  sample::SampleOptions options;
  options.out = base;
  options.code = code;
  options.version = version;
  options.records = 3;
  options.seed = seed;
  sample::WriteSampleDossier(options);
}

// A dossier of version 0 whose update drops the partial last record of a file, leaves a file
// that is none of the dossier's, and removes two files an interrupted run left.
void WriteDossierWithWarnings(const std::string& base, const std::string& code) {
  WriteSample(base, code, 0, 7);
  const std::string folder = base + "S-VRN." + code + "/";
  std::ofstream(folder + "C995_CLI.001", std::ios::app | std::ios::binary) << "xyz";
  WriteFile(folder + "NOTES.TXT", "notes");
  WriteFile(folder + "CLIEN_55.001.dossier-update-new", "half");
  WriteFile(folder + "C203_FCT.001.dossier-update-tmp", "half");
}

CheckReport CheckIn(const std::string& code, const std::string& base) {
  SilentProgress progress;
  Dossier dossier(SystemFileSystem(), progress);
  const DossierLocation location = LocateDossier(code, base);
  dossier.code = location.code;
  dossier.folder = location.folder;
  return CheckDossier(dossier);
}

// Warnings of one kind that come more than once make one line.
const std::vector<std::string> kWarningLines = {
    "ABC: warning: 2 files left by an interrupted update; the update removes them: "
    "'C203_FCT.001.dossier-update-tmp', 'CLIEN_55.001.dossier-update-new'",
    "ABC: warning: 'C995_CLI.001' ends with 3 bytes that are not a whole record of 390 bytes; the update drops them",
    "ABC: warning: 'NOTES.TXT' is not a file of the dossier that the update knows; it stays as it is",
};

TEST(RunWarnings, TheRunTellsTheWarningsOfItsCheckAndDoesWhatTheySay) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const TempFolder base;
  WriteDossierWithWarnings(base.Path(), "ABC");
  const std::string folder = base.Path() + "S-VRN.ABC/";
  const CheckReport check = CheckIn("ABC", base.Path());

  const RunResult run = RunUpdate("ABC", base.Path());

  ASSERT_EQ(run.exitStatus, 0) << run.errorOutput;
  EXPECT_TRUE(std::regex_match(
      run.output, std::regex("ABC: updated from version 0 to 171 with 4 warnings, [0-9]+ files converted, [0-9]+ removed, "
                             "[0-9]+\\.[0-9] s\n")))
      << run.output;
  EXPECT_EQ(WarningLinesIn(run.errorOutput, "ABC"), kWarningLines) << run.errorOutput;
  EXPECT_EQ(RunWarningLines("ABC", check), kWarningLines) << CheckReportText(check, true);
  // What the warnings said is what happened.
  EXPECT_EQ(ReadFile(folder + "NOTES.TXT"), "notes");
  EXPECT_FALSE(fs::exists(folder + "C995_CLI.001"));
  EXPECT_FALSE(fs::exists(folder + "CLIEN_55.001.dossier-update-new"));
  EXPECT_FALSE(fs::exists(folder + "C203_FCT.001.dossier-update-tmp"));

  // Run again, the dossier is current: nothing to tell but the file that is none of its own,
  // which a current dossier's run never looks at.
  const RunResult again = RunUpdate("ABC", base.Path());
  EXPECT_EQ(again.output, "ABC: already at version 171, nothing to do\n");
  EXPECT_EQ(WarningLinesIn(again.errorOutput, "ABC"), std::vector<std::string>{});
}

TEST(RunWarnings, ABatchReportsEachDossiersWarningsAndNamesTheDossiersThatHaveSome) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const TempFolder base;
  WriteDossierWithWarnings(base.Path(), "ABC");
  WriteSample(base.Path(), "DEF", 150, 2);
  const CheckReport check = CheckIn("ABC", base.Path());
  const std::string report = base.Path() + "report.json";

  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--all", base.Path(), "--jobs", "2", "--report", report});

  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errorOutput;
  EXPECT_NE(run.output.find("ABC: updated from version 0 to 171 with 4 warnings, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("DEF: updated from version 150 to 171, "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("2 dossiers: 2 updated, 0 already current, 0 created, 0 finished, 0 failed\n"
                            "1 dossier with warnings: ABC\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(WarningLinesIn(run.errorOutput, "ABC"), kWarningLines) << run.errorOutput;
  EXPECT_EQ(WarningLinesIn(run.errorOutput, "DEF"), std::vector<std::string>{}) << run.errorOutput;

  std::string warnings;
  for (const CheckNote& note : check.warnings) {
    warnings += (warnings.empty() ? "" : ", ") + std::string("{\"file\": ") + JsonString(note.file) +
                ", \"message\": " + JsonString(note.message) + "}";
  }
  const std::string json = ReadFile(report);
  EXPECT_NE(json.find("\"error\": null, \"warnings\": [" + warnings + "]}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"message\": \"ends with 3 bytes that are not a whole record of 390 bytes; the update drops them\""),
            std::string::npos)
      << json;
  EXPECT_TRUE(std::regex_search(json, std::regex("\\{\"code\": \"DEF\", [^\n]*\"error\": null, \"warnings\": \\[\\]\\}")))
      << json;
}

TEST(RunWarnings, TheOutcomeLineCountsTheWarningsWhereTheyReadNaturally) {
  RunReport updated{RunOutcome::kUpdated, 80, 171, {34, 33, 1000}, {{"NOTES.TXT", "is not a file"}}};
  EXPECT_EQ(OutcomeLine("ABC", updated, 0.43),
            "ABC: updated from version 80 to 171 with 1 warning, 34 files converted, 33 removed, 0.4 s");
  EXPECT_EQ(WarningLines("ABC", updated), std::vector<std::string>{"ABC: warning: 'NOTES.TXT' is not a file"});
  updated.warnings.push_back({"LINK.ABC", "is a symbolic link"});
  EXPECT_EQ(OutcomeLine("ABC", updated, 0.43),
            "ABC: updated from version 80 to 171 with 2 warnings, 34 files converted, 33 removed, 0.4 s");
  const RunReport created{RunOutcome::kCreated, 0, 171, {5, 0, 0}, {{"NOTES.TXT", "is not a file"}}};
  EXPECT_EQ(OutcomeLine("ABC", created, 0.1), "ABC: no header found, created a new dossier at version 171 with 1 warning");
  RunReport converted = created;
  converted.hadDataFiles = true;
  EXPECT_EQ(OutcomeLine("ABC", converted, 0.1),
            "ABC: no header found: updated from version 0 to 171 with 1 warning, 5 files converted, 0 removed, 0.1 s");
}

// The outcome line, the warning lines and the summary in French.
TEST(RunWarnings, AreToldInFrenchWhenTheLocaleAsksForIt) {
  const EnvironmentVariable all("LC_ALL", "C.UTF-8");
  const EnvironmentVariable language("LANGUAGE", "fr");
  const TempFolder base;
  WriteDossierWithWarnings(base.Path(), "ABC");

  const RunResult check = RunProgram(DU_UPDATE_EXE, {"--check", "ABC", base.Path()});
  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--all", base.Path()});

  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errorOutput;
#ifdef DU_TEST_FRENCH
  EXPECT_NE(check.output.find("\n  \xC3\xA9tapes : 80, 120, 121, 130, 131, 171\n"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("\n  avertissement : 2 fichiers laiss\xC3\xA9s par une mise \xC3\xA0 jour interrompue ; la mise "
                              "\xC3\xA0 jour les supprime : \xC2\xAB C203_FCT.001.dossier-update-tmp \xC2\xBB, \xC2\xAB CLIEN_55.001.dossier-update-new \xC2\xBB\n"),
            std::string::npos)
      << check.output;
  EXPECT_NE(run.output.find("ABC : mis \xC3\xA0 jour de la version 0 \xC3\xA0 la version 171 avec 4 avertissements, "),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n1 dossier avec avertissements : ABC\n"), std::string::npos) << run.output;
  EXPECT_NE(run.errorOutput.find("ABC : avertissement : \xC2\xAB NOTES.TXT \xC2\xBB n'est pas un fichier du dossier que la mise \xC3\xA0 "
                                 "jour conna\xC3\xAEt ; il reste tel quel"),
            std::string::npos)
      << run.errorOutput;
#else
  EXPECT_NE(check.output.find("\n  stages: 80, 120, 121, 130, 131, 171\n"), std::string::npos) << check.output;
  EXPECT_NE(run.output.find("\n1 dossier with warnings: ABC\n"), std::string::npos) << run.output;
  GTEST_SKIP() << "built without message catalogues: English only";
#endif
}

#ifndef _WIN32
// A name that holds terminal commands and a line break reaches the terminal and the log as
// text: the outcome's warning, the check and the batch's lines print it escaped, on one line.
TEST(RunWarnings, NamesThatHoldTerminalCommandsArePrintedEscapedOnOneLine) {
  const TempFolder base;
  sample::SampleOptions options;
  options.out = base.Path();
  options.records = 2;
  sample::WriteSampleDossier(options);
  const std::string hostile = "notes\x1B]0;OWNED\x07\x1B[2J\nB.txt";
  WriteFile(base.Path() + "S-VRN.ABC/" + hostile, "x");
  const std::string shown = "notes\\x1B]0;OWNED\\x07\\x1B[2J\\x0AB.txt";

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--check", "ABC", base.Path()}, std::vector<std::string>{"--no-window", "ABC", base.Path()},
        std::vector<std::string>{"--check", "--verbose", "--all", base.Path()}}) {
    SCOPED_TRACE(arguments.front() + " " + arguments[1]);
    const RunResult run = RunProgram(DU_UPDATE_EXE, arguments);
    const std::string printed = run.output + run.errorOutput;
    EXPECT_EQ(printed.find('\x1B'), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x07'), std::string::npos) << printed;
    EXPECT_NE(printed.find(shown), std::string::npos) << printed;
    EXPECT_EQ(printed.find("\nB.txt"), std::string::npos) << printed;
  }
}
#endif

}  // namespace
}  // namespace du::test

namespace du::test {
namespace {

// Every listing of the dossier folder fails: the folder is there, but what it holds cannot be
// read.
class UnlistableFolder final : public ForwardingFileSystem {
 public:
  std::vector<std::string> ListFolder(const std::string& folder) override {
    if (fail) throw FileError(op::kListFolder, folder, "input/output error");
    return ForwardingFileSystem::ListFolder(folder);
  }
  bool fail = true;
};

// A warning that cannot be looked for, because the folder cannot be listed when the run starts
// or once it ends, is a warning of its own, with the reason: no error is dropped.
TEST(RunWarnings, AFolderThatCannotBeListedForTheWarningsIsAWarningItself) {
  const std::string said = "could not list the folder to look for files the update does not know: cannot list the folder";
  {
    const TempFolder base;
    WriteDossierWithWarnings(base.Path(), "ABC");
    UnlistableFolder unlistable;
    const DossierLocation location = LocateDossier("ABC", base.Path());
    const UpdateWarnings warnings(unlistable, location.folder, "ABC");
    const std::vector<FileNote> found = warnings.Found({}, false);
    ASSERT_FALSE(found.empty());
    EXPECT_NE(found.front().message.find(said), std::string::npos) << found.front().message;
    EXPECT_NE(found.front().message.find("input/output error"), std::string::npos) << found.front().message;
  }
  {
    const TempFolder base;
    WriteDossierWithWarnings(base.Path(), "ABC");
    UnlistableFolder unlistable;
    unlistable.fail = false;
    const DossierLocation location = LocateDossier("ABC", base.Path());
    const UpdateWarnings warnings(unlistable, location.folder, "ABC");
    unlistable.fail = true;
    const std::vector<FileNote> found = warnings.FoundAfter(unlistable, location.folder);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                            [&](const FileNote& note) { return note.message.find(said) != std::string::npos; }));
    // What was known from the start is still told.
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const FileNote& note) { return note.file == "NOTES.TXT"; }));
  }
}

}  // namespace
}  // namespace du::test
