// dossier-update: brings the data files of one accounting dossier to the release 17.1
// layouts. Usage: dossier-update CODE BASEFOLDER  (or the same as one argument).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/migration.h"
#include "app/terminal_progress.h"
#include "conversions/text_helpers.h"
#include "records/file_system.h"

namespace {

constexpr const char* kUsage =
    "usage: dossier-update CODE BASEFOLDER\n"
    "  Brings the data files of dossier CODE, kept in BASEFOLDER/S-VRN.CODE/, to the\n"
    "  release 17.1 layouts. BASEFOLDER is used exactly as given and should end with '/'.\n"
    "  The whole command line may also be given as one argument: 'CODE BASEFOLDER'.\n"
    "  --help     show this text\n"
    "  --version  show the release the files are brought to\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::cout << kUsage;
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::cout << "dossier-update " << du::kProgramVersion << '\n';
    return 0;
  }

  du::TerminalProgress progress;
  try {
    progress.ShowText(du::ProgressText());
    const du::DossierLocation location = du::ParseCommandLine(du::JoinArguments(arguments));
    du::Dossier dossier(du::PosixFileSystem(), progress);
    dossier.code = location.code;
    dossier.folder = location.folder;
    dossier.dateSeparator = du::SystemDateSeparator();
    du::RunMigration(dossier);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "dossier-update: " << error.what() << '\n';
    return 1;
  }
}
