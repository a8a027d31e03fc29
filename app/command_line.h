// The command line: the dossier code, one separator character and the base folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace du {

struct DossierLocation {
  std::string code;        // characters 1 to 3
  std::string baseFolder;  // characters 5 to the end, exactly as given
  std::string folder;      // baseFolder & "S-VRN." & code & "/"
};

// The program's arguments joined by single spaces, so that `prog 'ABC /d/'` and
// `prog ABC /d/` give the same text.
std::string JoinArguments(const std::vector<std::string>& arguments);

// Splits the command-line text (UTF-8; positions count characters).
DossierLocation ParseCommandLine(std::string_view text);

}  // namespace du
