// dossier-update: brings the data files of one accounting dossier to the release 17.1
// layouts. Usage: dossier-update [--no-window] CODE BASEFOLDER  (or 'CODE BASEFOLDER' as one
// argument).
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/migration.h"
#include "app/program_options.h"
#include "app/terminal_progress.h"
#include "records/file_system.h"

#ifdef DU_WITH_WINDOW
#include "app/window_progress.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: dossier-update [--no-window] CODE BASEFOLDER\n"
    "  Brings the data files of dossier CODE, kept in BASEFOLDER/S-VRN.CODE/, to the\n"
    "  release 17.1 layouts. BASEFOLDER is used exactly as given and should end with '/'.\n"
    "  The whole command line may also be given as one argument: 'CODE BASEFOLDER'.\n"
    "  While it works, a small window shows what it does; without a display, or with\n"
    "  --no-window, that text goes to standard error instead.\n"
    "  --no-window  no window, even on a desktop\n"
    "  --help       show this text\n"
    "  --version    show the release the files are brought to\n";

// The window on a desktop, otherwise the terminal.
std::unique_ptr<du::Progress> OpenProgressDisplay([[maybe_unused]] bool windowWanted) {
#ifdef DU_WITH_WINDOW
  if (windowWanted) {
    if (auto window = du::WindowProgress::Open()) return window;
  }
#endif
  return std::make_unique<du::TerminalProgress>();
}

}  // namespace

int main(int argc, char** argv) {
  const du::ProgramOptions options = du::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "dossier-update " << du::kProgramVersion << '\n';
    return 0;
  }

  const std::unique_ptr<du::Progress> progress = OpenProgressDisplay(options.showWindow);
  try {
    progress->ShowText(du::ProgressText());
    const du::DossierLocation location = du::ParseCommandLine(du::JoinArguments(options.dossierArguments));
    du::Dossier dossier(du::PosixFileSystem(), *progress);
    dossier.code = location.code;
    dossier.folder = location.folder;
    du::RunMigration(dossier);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "dossier-update: " << error.what() << '\n';
    return 1;
  }
}
