// dossier-inspect and dossier-sample read their options from a table, by the rules every
// program's command line follows (base/option_table.h): what they accept and refuse besides
// their own values.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace du::test {
namespace {

std::string ToolCommand(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
  return joined;
}

TEST(ToolOptions, InspectTakesItsOptionsAnywhereInEitherSpellingAndItsFileAfterDoubleDash) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  const TempFolder temp;
  // A folder whose name starts with '-': its files are named after "--".
  std::filesystem::create_directory(temp.Path() + "-d");
  ByteString bytes;
  for (int i = 1; i <= 3; ++i) bytes += Text("J" + std::to_string(i), 2) + Text("Journal", 30) + I16(static_cast<std::int16_t>(i)) + " ";
  WriteFile(temp.Path() + "-d/JOURN_71.ABC", bytes);
  const std::string expected = "record,Code,Text1,Word1,Text2\r\n2,J2,Journal,2,\r\n3,J3,Journal,3,\r\n";
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--format", "csv", "--records", "2-", "--", "-d/JOURN_71.ABC"},
           {"--records=2-3", "--format=csv", "--", "-d/JOURN_71.ABC"},
           {"./-d/JOURN_71.ABC", "--format", "csv", "--records", "2-3"},
           // An option given again takes its last value, whole.
           {"./-d/JOURN_71.ABC", "--format", "json", "--records", "1", "--format", "csv", "--records", "2-"}}) {
    SCOPED_TRACE(ToolCommand(arguments));
    const RunResult run = RunProgram(DU_INSPECT_EXE, arguments, temp.Path());
    EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
    EXPECT_EQ(run.output, expected);
  }
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {{"-d/JOURN_71.ABC"}, "unknown option '-d/JOURN_71.ABC'"},
           {{"./-d/JOURN_71.ABC", "--raw=yes"}, "--raw takes no value"},
           {{"./-d/JOURN_71.ABC", "--format="}, "--format wants a value that is not empty"},
           // A control character of a word is shown escaped, never sent to the terminal.
           {{"./-d/JOURN_71.ABC", "--records", "\x1b[2J"}, "not '\\x1B[2J'"}}) {
    SCOPED_TRACE(ToolCommand(c.arguments));
    const RunResult run = RunProgram(DU_INSPECT_EXE, c.arguments, temp.Path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errorOutput.rfind("dossier-inspect: ", 0), 0u) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(c.message + "\nTry 'dossier-inspect --help'.\n"), std::string::npos) << run.errorOutput;
  }
}

TEST(ToolOptions, SampleRefusesWhatItCannotRunAndWritesNothing) {
  const EnvironmentVariable language("LANGUAGE", std::nullopt);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"out"}, "unexpected argument 'out': dossier-sample takes options only"},
      {{"--out", "a", "--records", "2", "extra"}, "unexpected argument 'extra': dossier-sample takes options only"},
      {{"--out"}, "--out wants a value"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--out", "a", "--records=x"}, "--records wants a number, not 'x'"},
      {{"--out", "a", "--seed", "-1"}, "--seed wants a number, not '-1'"},
      // The sample writer's own refusals are told the same way.
      {{"--out", "a", "--exercises", "100"}, "exercises must be 0 to 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToolCommand(c.arguments));
    const TempFolder workingFolder;
    const RunResult run = RunProgram(DU_SAMPLE_EXE, c.arguments, workingFolder.Path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.errorOutput, "dossier-sample: " + c.message + "\nTry 'dossier-sample --help'.\n");
    EXPECT_TRUE(SnapshotTree(workingFolder.Path()).empty());
  }
  // --help and --version end the command line wherever they stand: nothing is written.
  for (const std::string option : {"--help", "--version"}) {
    const TempFolder workingFolder;
    const RunResult run = RunProgram(DU_SAMPLE_EXE, {"--out", "a", "--records", "2", option}, workingFolder.Path());
    EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
    EXPECT_NE(run.output.find(option == "--help" ? "usage: dossier-sample --out DIR" : "dossier-sample 17.1"), std::string::npos);
    EXPECT_TRUE(SnapshotTree(workingFolder.Path()).empty());
  }
  // Either spelling; an option given again takes its last value.
  const TempFolder workingFolder;
  const RunResult written = RunProgram(
      DU_SAMPLE_EXE, {"--out=a", "--data-version=62", "--records", "2", "--trade-dossiers=0", "--out", "b"}, workingFolder.Path());
  EXPECT_EQ(written.exitStatus, 0) << written.errorOutput;
  EXPECT_FALSE(FileExists(workingFolder.Path() + "a"));
  EXPECT_TRUE(FileExists(workingFolder.Path() + "b/S-VRN.ABC/S-VRN_NM.ABC"));
}

}  // namespace
}  // namespace du::test
