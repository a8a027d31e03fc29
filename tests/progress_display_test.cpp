// The executable's options, and its progress display when no window can be shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_options.h"
#include "test_support.h"

namespace {

using du::test::DossierFixture;

TEST(ProgramOptions, TakesNoWindowOnlyFromTheLeadingArguments) {
  struct Case {
    std::vector<std::string> arguments;
    bool showWindow;
    bool help;
    bool version;
    std::vector<std::string> dossierArguments;
  };
  const std::vector<Case> cases = {
      {{}, true, false, false, {}},
      {{"ABC", "/d/"}, true, false, false, {"ABC", "/d/"}},
      {{"--no-window", "ABC", "/d/"}, false, false, false, {"ABC", "/d/"}},
      {{"--no-window", "--no-window", "ABC /d/"}, false, false, false, {"ABC /d/"}},
      // After the dossier's first argument it belongs to the dossier's command line.
      {{"ABC", "--no-window", "/d/"}, true, false, false, {"ABC", "--no-window", "/d/"}},
      {{"--no-window"}, false, false, false, {}},
      {{"--help"}, true, true, false, {"--help"}},
      {{"--no-window", "--help"}, false, true, false, {"--help"}},
      {{"--version"}, true, false, true, {"--version"}},
      {{"--no-window", "--version"}, false, false, true, {"--version"}},
      {{"--help", "ABC"}, true, false, false, {"--help", "ABC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("arguments: " + du::JoinArguments(c.arguments));
    const du::ProgramOptions options = du::ParseProgramOptions(c.arguments);
    EXPECT_EQ(options.showWindow, c.showWindow);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.version, c.version);
    EXPECT_EQ(options.dossierArguments, c.dossierArguments);
  }
}

#ifndef _WIN32
// The display of an X desktop; Windows has one desktop per session, and no variable names it.
// Sets DISPLAY for the programs this test starts, and puts it back afterwards.
class DisplayVariable {
 public:
  explicit DisplayVariable(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("DISPLAY")) old_ = old;
    Set(value);
  }
  ~DisplayVariable() { Set(old_); }
  DisplayVariable(const DisplayVariable&) = delete;
  DisplayVariable& operator=(const DisplayVariable&) = delete;

 private:
  static void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv("DISPLAY", value->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
  }
  std::optional<std::string> old_;
};

// Without a display the update runs as on a desktop, busy pointers included, and the progress
// text goes to standard error; the same with --no-window whatever DISPLAY says.
TEST(ProgressDisplay, FallsBackToStandardErrorWithoutADisplay) {
  struct Case {
    const char* what;
    std::optional<std::string> display;
    bool noWindow;
  };
  const std::vector<Case> cases = {
      {"DISPLAY unset", std::nullopt, false},
      {"DISPLAY empty", "", false},
      {"DISPLAY names no server", ":4093", false},
      {"--no-window, taken off the dossier's command line", ":4093", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DossierFixture fixture;
    du::test::WriteFile(fixture.File("S-VRN_NM.ABC"), du::test::HeaderBytesWithVersion(0));
    const DisplayVariable display(c.display);
    std::vector<std::string> arguments{"ABC", fixture.Base()};
    if (c.noWindow) arguments.insert(arguments.begin(), "--no-window");

    const du::test::RunResult run = du::test::RunProgram(DU_UPDATE_EXE, arguments);

    EXPECT_EQ(run.exitStatus, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "Mise \xC3\xA0 jour des fichiers vers les versions 17.1 ...\n");
    EXPECT_EQ(du::test::ReadFile(fixture.File("S-VRN_NM.ABC")).substr(139), std::string("\xAB\x00", 2));
  }
}

#endif

// --help and --version need no display and touch no dossier: nothing goes to standard error,
// which the progress text would.
TEST(ProgressDisplay, HelpAndVersionShowNoProgress) {
#ifndef _WIN32
  const DisplayVariable display(std::nullopt);
#endif
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--no-window", "--help"}}) {
    SCOPED_TRACE("arguments: " + du::JoinArguments(arguments));
    const du::test::RunResult run = du::test::RunProgram(DU_UPDATE_EXE, arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errorOutput, "");
  }
}

}  // namespace
