// The command line: the dossier code, one separator character and the base folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/path_syntax.h"

namespace du {

struct DossierLocation {
  std::string code;        // characters 1 to 3
  std::string baseFolder;  // characters 5 to the end, exactly as given
  std::string folder;      // baseFolder & "S-VRN." & code & the folder separator ("/", or "\\" on Windows)
};

// The program's arguments joined by single spaces, so that `prog 'ABC /d/'` and
// `prog ABC /d/` give the same text.
std::string JoinArguments(const std::vector<std::string>& arguments);

// Splits the command-line text (UTF-8; positions count characters).
DossierLocation ParseCommandLine(std::string_view text, char folderSeparator = kFolderSeparator);

// The command line as Windows hands it over: one text, the program's name first.
struct RawCommandLine {
  std::vector<std::string> options;  // the leading words that start with "--", in order
  std::string dossierText;           // the rest: the dossier's command-line text
};

// What follows the program's name in a Windows command line: the name ends at its closing
// double quote when it starts with one, otherwise at the first space or tab; the spaces and
// tabs after it are skipped.
std::string_view TextAfterProgramName(std::string_view commandLine);

// Takes the leading options (words starting with "--", and the spaces after each) off the
// text after the program's name, then one pair of double quotes that encloses all the rest.
// So `ABC C:\Program Files\Compta\` (unquoted, with spaces) and `--no-window "ABC C:\Compta\"`
// both give the dossier text `ABC C:\...\`.
RawCommandLine SplitRawCommandLine(std::string_view text);

}  // namespace du
