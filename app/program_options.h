// The options of the executable, in front of the dossier's command line.
#pragma once

#include <string>
#include <vector>

namespace du {

struct ProgramOptions {
  bool showWindow = true;  // false with --no-window: the progress text goes to standard error
  bool help = false;       // --help alone: show the usage and touch nothing
  bool version = false;    // --version alone: show the release and touch nothing
  std::vector<std::string> dossierArguments;  // what is left: the dossier's command line
};

// Takes every --no-window from the leading arguments (they may be repeated); the first other
// argument and all that follow it form the dossier's command line. --help and --version count
// only when they are the one argument left.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

}  // namespace du
