#include "app/program_options.h"

namespace du {

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  auto first = arguments.begin();
  while (first != arguments.end() && *first == "--no-window") {
    options.showWindow = false;
    ++first;
  }
  options.dossierArguments.assign(first, arguments.end());
  if (options.dossierArguments.size() == 1) {
    options.help = options.dossierArguments[0] == "--help";
    options.version = options.dossierArguments[0] == "--version";
  }
  return options;
}

}  // namespace du
