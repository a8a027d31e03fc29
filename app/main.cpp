// dossier-update: brings the data files of one accounting dossier, or of every dossier of a
// base folder, to the release 17.1 layouts. Usage: dossier-update --help.
#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/messages.h"
#include "app/migration.h"
#include "app/outcome_line.h"
#include "app/program_options.h"
#include "app/terminal_progress.h"
#include "conversions/text_helpers.h"
#include "records/file_system.h"

#ifdef DU_WITH_WINDOW
#include "app/window_progress.h"
#endif

namespace {

// The window on a desktop, otherwise the terminal.
std::unique_ptr<du::Progress> OpenProgressDisplay([[maybe_unused]] bool windowWanted) {
#ifdef DU_WITH_WINDOW
  if (windowWanted) {
    if (auto window = du::WindowProgress::Open()) return window;
  }
#endif
  return std::make_unique<du::TerminalProgress>();
}

int UpdateOneDossier(const du::ProgramOptions& options) {
  const du::DossierLocation location = du::ParseCommandLine(du::JoinArguments(options.dossierArguments));
  const std::unique_ptr<du::Progress> progress = OpenProgressDisplay(options.showWindow);
  try {
    const auto start = std::chrono::steady_clock::now();
    progress->ShowText(du::ProgressText());
    du::Dossier dossier(du::PosixFileSystem(), *progress);
    dossier.code = location.code;
    dossier.folder = location.folder;
    dossier.dateSeparator = du::SystemDateSeparator();
    const du::RunReport report = du::RunMigration(dossier);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (!options.quiet) std::cout << du::OutcomeLine(location.code, report, seconds.count()) << '\n';
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "dossier-update: " << error.what() << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  du::InitMessages(argc > 0 ? argv[0] : nullptr);
  try {
    const du::ProgramOptions options = du::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << du::UsageText();
      return 0;
    }
    if (options.version) {
      std::cout << "dossier-update " << du::kProgramVersion << '\n';
      return 0;
    }
    return UpdateOneDossier(options);
  } catch (const du::UsageError& error) {
    std::cerr << "dossier-update: " << error.what() << "\n\n" << du::UsageText();
    return 1;
  }
}
