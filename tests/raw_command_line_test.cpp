// The command line as Windows hands it over: the dossier's text is the raw text after the
// program's name and the option words, without one pair of enclosing quotes, and the dossier
// folder is built with "\".
#include <gtest/gtest.h>

#include <string>

#include "run/command_line.h"

namespace du {
namespace {

TEST(RawCommandLine, TheDossierTextIsWhatFollowsTheNameAndTheOptions) {
  struct Case {
    std::string commandLine;
    std::size_t optionWords;
    std::string dossierText;
  };
  const Case cases[] = {
      // The host's own form: unquoted, spaces inside the base folder, "\" at the end.
      {R"(dossier-update.exe ABC C:\Program Files\Compta\)", 0, R"(ABC C:\Program Files\Compta\)"},
      {R"("C:\Program Files\Compta\dossier-update.exe" ABC C:\Program Files\Compta\)", 0,
       R"(ABC C:\Program Files\Compta\)"},
      {"dossier-update.exe \t  ABC C:\\D\\", 0, "ABC C:\\D\\"},
      {R"(dossier-update.exe --no-window "ABC C:\Compta\")", 1, R"(ABC C:\Compta\)"},
      {R"(dossier-update.exe --no-window  --quiet ABC C:\a b\)", 2, R"(ABC C:\a b\)"},
      // An option's value may be quoted, spaces and all.
      {R"(dossier-update.exe --backup "C:\My Backups\" ABC C:\a b\)", 2, R"(ABC C:\a b\)"},
      {R"(dossier-update.exe --backup="C:\My Backups\" ABC C:\D\)", 1, R"(ABC C:\D\)"},
      {R"(dossier-update.exe "ABC C:\Compta\")", 0, R"(ABC C:\Compta\)"},
      // The base folder quoted on its own, as a person types it in a console; a shell that
      // quotes doubles the backslashes before the closing quote.
      {R"(dossier-update.exe ABC "C:\Program Files\Compta\")", 0, R"(ABC C:\Program Files\Compta\)"},
      {R"(dossier-update.exe --quiet ABC "C:\Program Files\Compta\\")", 1, R"(ABC C:\Program Files\Compta\)"},
      {R"(dossier-update.exe "ABC C:\Compta\\")", 0, R"(ABC C:\Compta\)"},
      {R"(dossier-update.exe ABC "\\server\share\")", 0, R"(ABC \\server\share\)"},
      {R"(dossier-update.exe ABC "")", 0, "ABC "},
      // Unquoted, every backslash stays; only a pair at the ends comes off, and only one.
      {R"(dossier-update.exe ABC C:\D\\)", 0, R"(ABC C:\D\\)"},
      {R"(dossier-update.exe ABC C:\"a b"\)", 0, R"(ABC C:\"a b"\)"},
      {R"(dossier-update.exe ""ABC C:\D\"")", 0, R"("ABC C:\D\")"},
      {R"(dossier-update.exe ")", 0, R"(")"},
      {R"("C:\a b\dossier-update.exe")", 0, ""},
      {"dossier-update.exe", 0, ""},
      {R"("unclosed quote ABC)", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RawDossierText(c.commandLine, c.optionWords), c.dossierText) << c.commandLine;
}

TEST(RawCommandLine, TheDossierFolderEndsWithABackslashOnWindows) {
  const DossierLocation location = ParseCommandLine(R"(ABC C:\Program Files\Compta\)", '\\');
  EXPECT_EQ(location.code, "ABC");
  EXPECT_EQ(location.baseFolder, R"(C:\Program Files\Compta\)");
  EXPECT_EQ(location.folder, R"(C:\Program Files\Compta\S-VRN.ABC\)");
  // A base folder without its final separator gets the system's.
  EXPECT_EQ(ParseCommandLine(R"(ABC C:\Compta)", '\\').folder, R"(C:\Compta\S-VRN.ABC\)");
}

}  // namespace
}  // namespace du
