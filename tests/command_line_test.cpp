// The command line: options in front of the dossier words, the dossier code and base folder,
// and how the executable answers arguments it cannot run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "app/program_options.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

// Runs `parse` and expects a UsageError whose message holds `message`.
template <typename Parse>
void ExpectUsageError(Parse parse, const std::string& message) {
  // Only a UsageError is caught here. Any other exception leaves the helper and fails the test, so
  // a case cannot pass because parsing broke in some other way.
  try {
    parse();
    // Reached only when `parse` returns normally. The failure is recorded without throwing, so the
    // cases that follow in the caller's table still run.
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
  }
}

TEST(ProgramOptions, OptionsStandBeforeTheDossierWords) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> dossierArguments;
    // Rows that leave out the last members expect these defaults: the window shown and the output
    // not quiet. The members are filled in order, so a row that sets `quiet` has to state
    // `showWindow` too.
    bool showWindow = true;
    bool quiet = false;
  };
  const std::vector<Case> cases = {
      {{"ABC", "/d/"}, {"ABC", "/d/"}},
      {{"--no-window", "--no-window", "ABC /d/"}, {"ABC /d/"}, false},
      {{"--quiet", "--no-window", "ABC", "/d/"}, {"ABC", "/d/"}, false, true},
      {{"-q", "ABC", "/d/"}, {"ABC", "/d/"}, true, true},
      // After "--" every word is the dossier's, even one named like an option.
      {{"--quiet", "--", "-AB", "/d/"}, {"-AB", "/d/"}, true, true},
      {{"--", "ABC", "/d/--json/"}, {"ABC", "/d/--json/"}},
      {{"--", "ABC", "--json"}, {"ABC", "--json"}},
      // Words that only look like options are the base folder's.
      {{"ABC", "/d/", "--jsonish"}, {"ABC", "/d/", "--jsonish"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinArguments(c.arguments));
    const ProgramOptions options = ParseProgramOptions(c.arguments);
    EXPECT_EQ(options.dossierArguments, c.dossierArguments);
    EXPECT_EQ(options.showWindow, c.showWindow);
    EXPECT_EQ(options.quiet, c.quiet);
    // The two folders are read as conditions, so this checks that they were never set, which
    // differs from being set to an empty text.
    EXPECT_FALSE(options.help || options.version || options.allBaseFolder || options.backupFolder);
  }
}

TEST(ProgramOptions, HelpAndVersionWinOverEverythingAfterThem) {
  // The last list puts an unknown option after "-h". Alone "--bogus" is a usage error, so its
  // acceptance here shows that what follows a help option is not judged. The braced list is bound
  // by the loop and lives until the loop ends.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"--help", "ABC"}, {"--no-window", "-h", "--bogus"}}) {
    SCOPED_TRACE(JoinArguments(arguments));
    EXPECT_TRUE(ParseProgramOptions(arguments).help);
  }
  EXPECT_TRUE(ParseProgramOptions({"--version", "ABC", "/d/"}).version);
}

TEST(ProgramOptions, BatchAndBackupOptionsTakeTheirValues) {
  // Both spellings of a value are mixed on purpose: "--jobs=3" holds it in the same word,
  // "--report r.json" takes the next word. Neither value may end up among the dossier words, which
  // stay empty with --all.
  const ProgramOptions batch = ParseProgramOptions({"--all", "/srv/compta", "--jobs=3", "--report", "r.json", "--backup", "/b"});
  EXPECT_EQ(batch.allBaseFolder, "/srv/compta");
  EXPECT_EQ(batch.jobs, 3u);
  EXPECT_EQ(batch.reportPath, "r.json");
  EXPECT_EQ(batch.backupFolder, "/b");
  EXPECT_TRUE(batch.dossierArguments.empty());

  const ProgramOptions single = ParseProgramOptions({"--backup=/b", "--log", "u.log", "ABC", "/d/"});
  EXPECT_EQ(single.backupFolder, "/b");
  EXPECT_EQ(single.logPath, "u.log");
  EXPECT_FALSE(single.allBaseFolder);
  EXPECT_EQ(ParseProgramOptions({"--all", "/a/", "--log=u.log"}).logPath, "u.log");

  EXPECT_EQ(ParseProgramOptions({"--all", "/a/", "-j", "4"}).jobs, 4u);
  // --jobs is accepted together with --check when --all is there, whereas --report is refused in
  // that company, as the table of errors below shows.
  const ProgramOptions checkAll = ParseProgramOptions({"--check", "--json", "--all", "/srv/compta", "--jobs", "2"});
  EXPECT_TRUE(checkAll.check && checkAll.json);
  EXPECT_EQ(checkAll.allBaseFolder, "/srv/compta");
  EXPECT_EQ(checkAll.jobs, 2u);
  EXPECT_FALSE(checkAll.verbose);
  EXPECT_TRUE(ParseProgramOptions({"--check", "--verbose", "ABC", "/d/"}).verbose);

  // With --restore the backup folder is the option's value and not a dossier word, so an empty
  // dossier list is valid here and must not give "no dossier given".
  const ProgramOptions restore = ParseProgramOptions({"--quiet", "--restore", "/b/S-VRN.ABC-62-20261216-190312"});
  EXPECT_EQ(restore.restoreFolder, "/b/S-VRN.ABC-62-20261216-190312");
  EXPECT_TRUE(restore.dossierArguments.empty());
  // One word may follow the backup folder, the base folder, and it is handed over through
  // `dossierArguments` as it was typed. Two words, as in "ABC /d/", are refused.
  EXPECT_EQ(ParseProgramOptions({"--restore=/b/x", "/srv/compta"}).dossierArguments, std::vector<std::string>{"/srv/compta"});
}

TEST(ProgramOptions, ArgumentsThatCannotRunAreUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    // A part of the message is enough, as ExpectUsageError searches for it: "not '0'" matches
    // whatever stands in front of it.
    std::string message;
  };
  // A leading dash does not settle what a word is: "--jobs -1" must be refused for its number,
  // quoting -1, while "--restore --no-window" must report a missing backup folder instead of
  // taking the option as its value.
  const std::vector<Case> cases = {
      {{}, "no dossier given"},
      {{"--no-window"}, "no dossier given"},
      {{"--bogus", "ABC", "/d/"}, "unknown option '--bogus'"},
      {{"-x", "ABC", "/d/"}, "unknown option '-x'"},
      {{"--all"}, "--all wants a value"},
      {{"--all", "/a/", "--all", "/b/"}, "--all is given twice"},
      {{"--all", "/a/", "ABC"}, "takes no dossier code ('ABC')"},
      {{"--jobs", "2", "ABC", "/d/"}, "--jobs and --report go with --all"},
      {{"--report", "r.json", "ABC", "/d/"}, "--report goes with --all, or with --restore and no backup folder"},
      {{"--restore", "--no-window"}, "--restore wants a backup folder, or --report FILE after it"},
      {{"--restore", "--report", "r.json", "ABC", "/d/"}, "--restore --report FILE goes with none of --all, --check and --backup"},
      {{"--restore", "--report", "r.json", "--all", "/a/"}, "--restore --report FILE goes with none of --all, --check and --backup"},
      {{"--all", "/a/", "--jobs", "0"}, "not '0'"},
      {{"--all", "/a/", "--jobs", "-1"}, "not '-1'"},
      {{"--all", "/a/", "--jobs", "2x"}, "not '2x'"},
      {{"--all", "/a/", "--jobs", "257"}, "not '257'"},
      {{"--quiet=yes", "ABC", "/d/"}, "--quiet takes no value"},
      // An option after the dossier words is out of place, never a part of the base folder.
      {{"--check", "QQQ", "s1", "--json"}, "'--json' comes after the dossier words: options go before them"},
      {{"ABC", "--quiet", "/d/"}, "'--quiet' comes after the dossier words"},
      {{"ABC", "/d/", "-q"}, "'-q' comes after the dossier words"},
      {{"ABC", "/d/", "--backup=/b"}, "'--backup=/b' comes after the dossier words"},
      {{"--backup=", "ABC", "/d/"}, "--backup wants a value that is not empty"},
      {{"--json", "ABC", "/d/"}, "--json goes with --check, or with --restore --report"},
      {{"--verbose", "--all", "/a/"}, "--verbose goes with --check"},
      {{"--check", "--all", "/a/", "--report", "r.json"}, "--check changes nothing and goes without --report"},
      {{"--check", "--log", "u.log", "ABC", "/d/"}, "--log goes with an update, not with --check"},
      {{"--log", "a.log", "--log", "b.log", "ABC", "/d/"}, "--log is given twice"},
      {{"--restore", "/b/x", "--all", "/a/"}, "--restore goes with none of --all, --check and --backup"},
      {{"--check", "--restore", "/b/x"}, "--restore goes with none of --all, --check and --backup"},
      {{"--backup", "/b", "--restore", "/b/x"}, "--restore goes with none of --all, --check and --backup"},
      {{"--restore", "/b/x", "ABC", "/d/"}, "--restore takes no dossier code, only the base folder after the backup folder, not 'ABC /d/'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinArguments(c.arguments));
    ExpectUsageError([&] { ParseProgramOptions(c.arguments); }, c.message);
  }
}

TEST(CommandLine, CodeIsThreeCharactersAndTheBaseFolderGetsItsSeparator) {
  struct Case {
    std::string text, code, base;
  };
  // One space ends the code, and further spaces belong to the folder: "ABC  /data with space/"
  // keeps its second space in front of "/data". The code is counted in characters, not bytes:
  // "ÉTÉ" is three characters but five bytes in UTF-8.
  const Case cases[] = {
      {"ABC /data/", "ABC", "/data/"},
      {"ABC /srv/compta", "ABC", "/srv/compta/"},
      {"ABC  /data with space/", "ABC", " /data with space/"},
      {"ÉTÉ /d/", "ÉTÉ", "/d/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The separator is passed explicitly, so the expected folders hold whatever platform runs the
    // test.
    const DossierLocation l = ParseCommandLine(c.text, '/');  // as on Linux
    EXPECT_EQ(l.code, c.code);
    EXPECT_EQ(l.baseFolder, c.base);
    // For "ABC /srv/compta" the base becomes "/srv/compta/" and the folder
    // "/srv/compta/S-VRN.ABC/". Without the added separator the folder's name would run on from
    // "compta".
    EXPECT_EQ(l.folder, c.base + "S-VRN." + c.code + "/");
  }
  // Two words and one quoted word must give the same text, since ParseCommandLine reads a single
  // text.
  EXPECT_EQ(JoinArguments({"ABC", "/data/"}), "ABC /data/");
  EXPECT_EQ(JoinArguments({"ABC /data/"}), "ABC /data/");
}

TEST(CommandLine, ACodeOfOtherThanThreeCharactersOrNoBaseFolderIsRefused) {
  struct Case {
    std::string text, message;
  };
  // The code is checked before the folder: "AB" alone is refused for its length, not for the
  // missing folder. Without a space the whole text counts as the code, hence 'ABCD/x/'. A space
  // with nothing behind it, as in "ABC ", is the same as no folder.
  const Case cases[] = {
      {"AB /d/", "exactly three characters, not 'AB'"},
      {"ABCD /d/", "exactly three characters, not 'ABCD'"},
      {"ABCD/x/", "exactly three characters, not 'ABCD/x/'"},
      {"AB", "exactly three characters, not 'AB'"},
      {"É /d/", "exactly three characters, not 'É'"},
      {"ABC", "no base folder given after the dossier code 'ABC'"},
      {"ABC ", "no base folder given after the dossier code 'ABC'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectUsageError([&] { ParseCommandLine(c.text); }, c.message);
  }
}

// What a person sees: the usage on standard error and exit status 1 for arguments that
// cannot run, nothing created; the usage on standard output for -h.
TEST(CommandLine, TheExecutableAnswersBadArgumentsWithTheUsage) {
  // The messages below are expected in English, so no language may be chosen for the programs run
  // here. The object is named so that it lasts for the whole test.
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The first two cases fail on the options, the last on the dossier code: both kinds of error
  // must come out in the same form.
  const std::vector<Case> cases = {
      {{}, "no dossier given"},
      {{"--bogus", "ABC", "/d/"}, "unknown option '--bogus'"},
      {{"--no-window", "AB", "/d/"}, "exactly three characters, not 'AB'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinArguments(c.arguments));
    // A new folder for each case, so that the empty snapshot at the end speaks for this run alone.
    const TempFolder workingFolder;
    const RunResult run = RunProgram(DU_UPDATE_EXE, c.arguments, workingFolder.Path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    // `rfind` with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(run.errorOutput.rfind("dossier-update: ", 0), 0u) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(c.message), std::string::npos) << run.errorOutput;
    // One line naming what is wrong, then where the usage is: not the whole usage.
    EXPECT_EQ(run.errorOutput.find('\n'), run.errorOutput.size() - std::string("Try 'dossier-update --help'.\n").size() - 1)
        << run.errorOutput;
    EXPECT_TRUE(run.errorOutput.ends_with("\nTry 'dossier-update --help'.\n")) << run.errorOutput;
    EXPECT_TRUE(SnapshotTree(workingFolder.Path()).empty());
  }
  const RunResult help = RunProgram(DU_UPDATE_EXE, {"-h"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.output.rfind("usage: dossier-update", 0), 0u) << help.output;
}

// Each program's usage fits a terminal of 80 columns, in every language it is written in,
// and lists its options.
TEST(CommandLine, TheUsageFitsEightyColumns) {
  struct Program {
    std::string executable;
    // The usage must have more lines than this: with 15, it takes at least 16.
    std::size_t fewestLines;
    std::vector<std::string> options;  // as the usage's column shows them
  };
  std::vector<Program> programs{
      {DU_UPDATE_EXE, 15, {"--all", "--restore", "--log", "--check", "-j, --jobs", "-q, --quiet", "--version"}},
      {DU_SAMPLE_EXE, 10, {"--out DIR", "--data-version V", "--seed S", "-h, --help", "--version"}},
  };
#ifdef DU_INSPECT_EXE
  programs.push_back({DU_INSPECT_EXE, 10, {"--records A-B", "--format FORMAT", "--raw", "-h, --help", "--version"}});
#endif
  // The empty entry runs the program with LANGUAGE unset, which stands for English.
  std::vector<std::optional<std::string>> languages{std::nullopt};
#ifdef DU_TEST_FRENCH
  languages.push_back("fr");
#endif
  for (const Program& program : programs) {
    for (const std::optional<std::string>& language : languages) {
      SCOPED_TRACE(program.executable + " " + language.value_or("en"));
      const EnvironmentVariable chosen("LANGUAGE", language);
      // A translated run gets a UTF-8 locale, since the count below reads the output as UTF-8.
      const EnvironmentVariable locale("LC_ALL", language ? std::optional<std::string>("C.UTF-8") : std::nullopt);
      const RunResult help = RunProgram(program.executable, {"--help"});
      // Fatal, unlike the checks below: without a usage there are no lines to measure.
      ASSERT_EQ(help.exitStatus, 0);
      std::size_t lines = 0;
      for (std::size_t at = 0; at < help.output.size(); ++lines) {
        const std::size_t end = help.output.find('\n', at);
        std::string line = help.output.substr(at, end - at);
        if (line.ends_with('\r')) line.pop_back();  // a console's line end on Windows
        std::size_t characters = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. "é" is C3 A9:
        // C3 counts, A9 does not, so it takes one column and not two.
        for (const char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        EXPECT_LE(characters, 80u) << line;
        at = end + 1;
      }
      EXPECT_GT(lines, program.fewestLines);
      for (const std::string& option : program.options) {
        // The value's name is translated: only the option's own spelling is looked for then.
        const std::string shown = language ? option.substr(0, option.find(' ')) : option;
        // The line end and two spaces tie the match to the start of an option's line, so a mention
        // inside a description does not count.
        EXPECT_NE(help.output.find("\n  " + shown), std::string::npos) << option << "\n" << help.output;
      }
    }
  }
}

// A base folder given without its final "/" finds the same dossier.
TEST(CommandLine, ABaseFolderWithoutItsSeparatorFindsTheDossier) {
  DossierFixture fixture;
  // A header already at 171 leaves nothing to convert, so the run tests only whether the dossier
  // is found.
  WriteFile(fixture.File("S-VRN_NM.ABC"), HeaderBytesWithVersion(171));
  std::string base = fixture.Base();
  // Relies on `Base()` ending with its separator: exactly one character is removed.
  base.pop_back();
  const RunResult run = RunProgram(DU_UPDATE_EXE, {"--no-window", "ABC", base});
  EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
  // The version in this line is read from the header written above, so the exact text proves that
  // the right dossier was opened.
  EXPECT_EQ(run.output, "ABC: already at version 171, nothing to do\n");
}

}  // namespace
}  // namespace du::test
