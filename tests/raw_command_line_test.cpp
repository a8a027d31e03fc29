// The command line as Windows hands it over: the raw text after the program's name, its
// leading options, one pair of enclosing quotes, and the dossier folder built with "\".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace du {
namespace {

TEST(RawCommandLine, TheProgramNameEndsAsWindowsReadsIt) {
  struct Case {
    std::string commandLine, after;
  };
  const Case cases[] = {
      {R"(dossier-update.exe ABC C:\Compta\)", R"(ABC C:\Compta\)"},
      {R"("C:\Program Files\Compta\dossier-update.exe" ABC C:\Program Files\Compta\)", R"(ABC C:\Program Files\Compta\)"},
      {"dossier-update.exe \t  ABC C:\\D\\", "ABC C:\\D\\"},
      {R"("C:\a b\dossier-update.exe")", ""},
      {"dossier-update.exe", ""},
      {R"("unclosed quote ABC)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextAfterProgramName(c.commandLine), c.after) << c.commandLine;
}

TEST(RawCommandLine, LeadingOptionsAndOneEnclosingPairOfQuotesComeOff) {
  struct Case {
    std::string text;
    std::vector<std::string> options;
    std::string dossierText;
  };
  const Case cases[] = {
      // The host's own form: unquoted, spaces inside the base folder, "\" at the end.
      {R"(ABC C:\Program Files\Compta\)", {}, R"(ABC C:\Program Files\Compta\)"},
      {R"(--no-window "ABC C:\Compta\")", {"--no-window"}, R"(ABC C:\Compta\)"},
      {R"(--no-window  --check ABC C:\a b\)", {"--no-window", "--check"}, R"(ABC C:\a b\)"},
      {R"("ABC C:\Compta\")", {}, R"(ABC C:\Compta\)"},
      // Only a pair that encloses all the rest comes off, and only one.
      {R"(ABC "C:\a b\")", {}, R"(ABC "C:\a b\")"},
      {R"(""ABC C:\D\"")", {}, R"("ABC C:\D\")"},
      {R"(")", {}, R"(")"},
      // Options are leading words only.
      {R"(ABC C:\--no-window\)", {}, R"(ABC C:\--no-window\)"},
      {"--help", {"--help"}, ""},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    const RawCommandLine split = SplitRawCommandLine(c.text);
    EXPECT_EQ(split.options, c.options) << c.text;
    EXPECT_EQ(split.dossierText, c.dossierText) << c.text;
  }
}

TEST(RawCommandLine, TheDossierFolderEndsWithABackslashOnWindows) {
  const DossierLocation location = ParseCommandLine(R"(ABC C:\Program Files\Compta\)", '\\');
  EXPECT_EQ(location.code, "ABC");
  EXPECT_EQ(location.baseFolder, R"(C:\Program Files\Compta\)");
  EXPECT_EQ(location.folder, R"(C:\Program Files\Compta\S-VRN.ABC\)");
}

}  // namespace
}  // namespace du
