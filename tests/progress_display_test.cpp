// The executable's options, and its progress display when no window can be shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "app/program_options.h"
#include "test_support.h"

namespace {

using du::test::DossierFixture;

#ifndef _WIN32  // the display of an X desktop; Windows has one desktop per session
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
    const du::test::EnvironmentVariable display("DISPLAY", c.display);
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
  const du::test::EnvironmentVariable display("DISPLAY", std::nullopt);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--no-window", "--help"}}) {
    SCOPED_TRACE("arguments: " + du::JoinArguments(arguments));
    const du::test::RunResult run = du::test::RunProgram(DU_UPDATE_EXE, arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errorOutput, "");
  }
}

}  // namespace
