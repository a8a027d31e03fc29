// The command line: the dossier code, one separator character and the base folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace du {

struct DossierLocation {
  std::string code;        // characters 1 to 3
  std::string baseFolder;  // characters 5 to the end, with a final "/" added when it has none
  std::string folder;      // baseFolder & "S-VRN." & code & "/"
};

// The program's arguments joined by single spaces, so that `prog 'ABC /d/'` and
// `prog ABC /d/` give the same text.
std::string JoinArguments(const std::vector<std::string>& arguments);

// Splits the command-line text (UTF-8; positions count characters): the code is characters
// 1 to 3, character 4 separates, the base folder is character 5 to the end. Throws UsageError
// (program_options.h) when the code is not exactly three characters (fewer, a space among
// them, or a fourth character where the separating space belongs) or no base folder follows.
DossierLocation ParseCommandLine(std::string_view text);

// The dossier of `code` in `baseFolder` (a final "/" is added when it has none).
DossierLocation LocateDossier(std::string code, std::string baseFolder);

}  // namespace du
