// The command line: the dossier code, one separator character and the base folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/path_syntax.h"

namespace du {

struct DossierLocation {
  std::string code;        // characters 1 to 3
  std::string baseFolder;  // characters 5 to the end, with a final separator added when it has none
  std::string folder;      // baseFolder & "S-VRN." & code & the folder separator ("/", or "\\" on Windows)
};

// The program's arguments joined by single spaces, so that `prog 'ABC /d/'` and
// `prog ABC /d/` give the same text.
std::string JoinArguments(const std::vector<std::string>& arguments);

// Splits the command-line text (UTF-8; positions count characters): the code is characters
// 1 to 3, character 4 separates, the base folder is character 5 to the end. Throws UsageError
// (program_options.h) when the code is not exactly three characters (fewer, a space among
// them, or a fourth character where the separating space belongs) or no base folder follows.
DossierLocation ParseCommandLine(std::string_view text, char folderSeparator = kFolderSeparator);

// The dossier's command-line text from the Windows command line, as the host application
// wrote it: after the program's name and the first `optionWords` words (the options, each
// word ending at a space or tab outside double quotes), with the spaces after them, and
// without one pair of double quotes that encloses all the rest or else the base folder alone;
// within such quotes, an even run of backslashes before the closing one (as shells that
// quote write it) counts half. So `ABC C:\Program Files\Compta\` (unquoted, with spaces),
// `--no-window "ABC C:\Compta\"` (one option word), `ABC "C:\Program Files\Compta\"` and
// `ABC "C:\Program Files\Compta\\"` all give `ABC C:\...\`. The program's name ends at its closing double quote when it starts with one,
// otherwise at the first space or tab.
std::string RawDossierText(std::string_view commandLine, std::size_t optionWords);

// The dossier of `code` in `baseFolder` (a final separator is added when it has none).
DossierLocation LocateDossier(std::string code, std::string baseFolder, char folderSeparator = kFolderSeparator);

}  // namespace du
