// dossier-update: brings the data files of one accounting dossier, or of every dossier of a
// base folder, to the release 17.1 layouts. Usage: dossier-update --help.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <algorithm>
#include <exception>
#include <optional>
#include <iostream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "run/batch.h"
#include "base/processors.h"
#include "run/batch_check.h"
#include "app/check_text.h"
#include "app/batch_output.h"
#include "app/log_block.h"
#include "app/stop_signals.h"
#include "run/command_line.h"
#include "run/dossier_check.h"
#include "run/dossier_run.h"
#include "run/report_file.h"
#include "run/run_log.h"
#include "run/restore.h"
#include "run/report_backups.h"
#include "records/folder_copying.h"
#include "base/messages.h"
#include "run/migration.h"
#include "app/outcome_line.h"
#include "app/program_options.h"
#include "app/terminal_progress.h"
#include "records/progress.h"
#include "base/errors.h"
#include "base/local_time.h"
#include "base/terminal_text.h"
#include "records/file_system.h"

#include "app/window_loader.h"
#ifdef _WIN32
#include "app/windows_process.h"
#endif

namespace {

// Where the progress goes: the window on a desktop, otherwise the terminal, or nowhere with
// --quiet (which leaves only errors on the terminal).
struct ProgressDisplay {
  std::unique_ptr<du::Progress> progress;
  std::optional<du::DesktopWindows> windows;  // the progress window is on the desktop
};

ProgressDisplay OpenProgressDisplay([[maybe_unused]] bool windowWanted, bool quiet) {
#ifdef DU_WITH_WINDOW
  if (windowWanted) {
    if (auto windows = du::DesktopWindows::Find()) {
      if (auto window = windows->OpenProgress()) return {std::move(window), windows};
    }
  }
#endif
  if (quiet) return {std::make_unique<du::SilentProgress>(), std::nullopt};
  return {std::make_unique<du::TerminalProgress>(), std::nullopt};
}

// Tells a failure of a single dossier's run: on standard error, and, when the progress window
// was on the desktop, in a window there too (once the progress window is gone), which the
// run waits to be closed. Returns the exit status, 1.
int TellFailure(const std::exception& error, ProgressDisplay& display) {
  std::cerr << "dossier-update: " << du::TerminalSafe(error.what()) << '\n' << std::flush;
#ifdef DU_WITH_WINDOW
  if (display.windows) {
    display.progress.reset();
    try {
      display.windows->ShowFailure(error.what());
    } catch (const std::exception&) {
      // The message is on standard error already.
    }
  }
#else
  static_cast<void>(display);
#endif
  return 1;
}

du::DossierRunOptions RunOptions(const du::ProgramOptions& options) {
  du::DossierRunOptions runOptions;
  runOptions.backupFolder = options.backupFolder;
  runOptions.copyThreads = du::CopyThreadsOfThisMachine(du::SystemFileSystem());
  return runOptions;
}

// The backup folder of --check --backup, as it stands; throws when it can take no backup.
std::optional<du::BackupTarget> BackupTargetOf(const du::ProgramOptions& options) {
  if (!options.backupFolder) return std::nullopt;
  return du::BackupTarget{*options.backupFolder, du::CheckBackupFolder(du::SystemFolderCopying(), *options.backupFolder)};
}

// How fast this machine writes where the dossiers are, measured on a few files that have no
// name: what the check's estimates of time are made from. Nothing where it cannot be measured.
std::optional<du::WriteSpeed> WriteSpeedIn(const std::string& folder) {
  try {
    return du::SystemFileSystem().MeasureWriting(folder);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// --check: what an update would do, told without changing anything.
int CheckOneDossier(const du::ProgramOptions& options) {
  const du::DossierLocation location = du::ParseCommandLine(du::JoinArguments(options.dossierArguments));
  try {
    du::SilentProgress progress;
    du::Dossier dossier(du::SystemFileSystem(), progress);
    dossier.code = location.code;
    dossier.folder = location.folder;
    const std::optional<du::BackupTarget> backup = BackupTargetOf(options);
    const std::optional<du::WriteSpeed> speed = WriteSpeedIn(location.folder);
    const du::CheckReport report = du::CheckDossier(dossier, backup ? &*backup : nullptr, speed ? &*speed : nullptr);
    std::cout << (options.json ? du::CheckReportJson(report) : du::CheckReportText(report, options.verbose)) << std::flush;
    return report.ExitStatus();
  } catch (const std::exception& error) {
    std::cerr << "dossier-update: " << du::TerminalSafe(error.what()) << '\n';
    return 1;
  }
}

// Appends what happened to the dossier to the log, when there is one.
void LogDossier(std::optional<du::RunLog>& log, const du::DossierLocation& location, const du::BatchResult& result) {
  if (!log) return;
  du::BatchDossier dossier;
  dossier.location = location;
  log->Append(du::LogBlock(du::LocalTimeText(std::chrono::system_clock::now()), dossier, result));
}

int UpdateOneDossier(const du::ProgramOptions& options) {
  const du::DossierLocation location = du::ParseCommandLine(du::JoinArguments(options.dossierArguments));
  ProgressDisplay display = OpenProgressDisplay(options.showWindow, options.quiet);
  du::Progress& progress = *display.progress;
  try {
    // The log is opened, or refused, before the dossier changes; so is the backup folder.
    std::optional<du::RunLog> log;
    if (options.logPath) log.emplace(du::SystemFileSystem(), *options.logPath);
    if (options.backupFolder) du::CheckBackupFolder(du::SystemFolderCopying(), *options.backupFolder);
    progress.ShowText(du::ProgressText());
    du::BatchResult result;
    try {
      du::UpdateDossier(du::SystemFileSystem(), progress, location, RunOptions(options), result.run);
    } catch (const std::exception& error) {
      result.error = error.what();
      // A log that cannot take the failure hides neither it nor its window.
      try {
        LogDossier(log, location, result);
      } catch (const std::exception& logError) {
        std::cerr << "dossier-update: " << du::TerminalSafe(logError.what()) << '\n';
      }
      return TellFailure(error, display);
    }
    if (!options.quiet) std::cout << du::OutcomeLine(location.code, result.run.report, result.run.seconds) << '\n' << std::flush;
    for (const std::string& line : du::WarningLines(location.code, result.run.report)) std::cerr << line << '\n';
    LogDossier(log, location, result);
    return 0;
  } catch (const std::exception& error) {
    return TellFailure(error, display);
  }
}

// --restore --report FILE: every dossier that a batch updated, put back from the backup its
// report names, each as a restore of its own; the others are left as they are.
int RestoreFromReport(const du::ProgramOptions& options) {
  try {
    const std::vector<du::ReportedBackup> backups = du::BackupsOfReport(du::SystemFileSystem(), *options.reportPath);
    // The log is opened, or refused, before any dossier is put back.
    std::optional<du::RunLog> log;
    if (options.logPath) log.emplace(du::SystemFileSystem(), *options.logPath);
    const du::ReportHeading heading{du::LocalTimeText(std::chrono::system_clock::now()), std::string(du::kProgramVersion)};
    std::vector<du::RestoredDossier> done;
    for (const du::ReportedBackup& backup : backups) {
      du::RestoredDossier& restored = done.emplace_back(du::RestoredDossier{backup, std::nullopt, std::nullopt});
      try {
        const du::RestoreOutcome outcome =
            du::RestoreDossier(du::SystemFileSystem(), du::SystemFolderCopying(), backup.backupFolder, backup.baseFolder,
                               std::chrono::system_clock::now(), backup.dossierFolder);
        restored.replaced = outcome.replacedFolder;
        if (!options.quiet && !options.json) std::cout << du::RestoreLine(outcome) << '\n' << std::flush;
      } catch (const std::exception& error) {
        restored.error = error.what();
        if (!options.quiet && !options.json) std::cout << du::Substitute(du::Tr("{1}: failed"), {du::TerminalSafe(backup.code)}) << '\n';
        std::cerr << "dossier-update: " << du::TerminalSafe(backup.code) << ": " << du::TerminalSafe(error.what()) << '\n'
                  << std::flush;
      }
      if (log) {
        log->Append(du::RestoreLogBlock(du::LocalTimeText(std::chrono::system_clock::now()), backup.dossierFolder,
                                        backup.backupFolder, restored.replaced, restored.error));
      }
    }
    const std::size_t failed = static_cast<std::size_t>(
        std::count_if(done.begin(), done.end(), [](const du::RestoredDossier& d) { return d.error.has_value(); }));
    const auto total = static_cast<unsigned long>(backups.size());
    if (options.json) {
      std::cout << du::RestoreReportJson(heading, done) << std::flush;
    } else if (!options.quiet) {
      std::cout << du::Substitute(du::TrPlural("{1} dossier to put back: {2} restored, {3} failed",
                                               "{1} dossiers to put back: {2} restored, {3} failed", total),
                                  {std::to_string(total), std::to_string(total - failed), std::to_string(failed)})
                << '\n';
    }
    return failed == 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << "dossier-update: " << du::TerminalSafe(error.what()) << '\n';
    return 1;
  }
}

// --restore: the dossier put back from a backup.
int RestoreFromBackup(const du::ProgramOptions& options) {
  if (options.restoreFolder->empty()) return RestoreFromReport(options);
  try {
    std::optional<std::string> baseFolder;
    if (!options.dossierArguments.empty()) baseFolder = options.dossierArguments.front();
    const du::RestoreOutcome outcome =
        du::RestoreDossier(du::SystemFileSystem(), du::SystemFolderCopying(), *options.restoreFolder, baseFolder);
    if (!options.quiet) std::cout << du::RestoreLine(outcome) << '\n' << std::flush;
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "dossier-update: " << du::TerminalSafe(error.what()) << '\n';
    return 1;
  }
}

// The terminal's width in characters, when standard output is a terminal.
#ifdef _WIN32
std::optional<std::size_t> TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &console)) return std::nullopt;
  const int width = console.srWindow.Right - console.srWindow.Left + 1;
  return width > 0 ? static_cast<std::size_t>(width) : 80;
}
#else
std::optional<std::size_t> TerminalWidth() {
  if (::isatty(STDOUT_FILENO) != 1) return std::nullopt;
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}
#endif

// The arguments after the program's name. On Windows the dossier's words come from the raw
// command line, as the host application writes it: an unquoted base folder may hold spaces.
std::vector<std::string> ProgramArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  return du::WindowsProgramArguments();
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

// How many dossiers are updated or checked at once: one where the system's files may not be
// used from several threads at once.
unsigned JobsOf(const du::ProgramOptions& options) {
  if (!du::SystemFileSystem().Capabilities().threadSafe) return 1;
  return options.jobs.value_or(du::ProcessorsOfThisProcess());
}

// --check --all: what an update of every dossier would do, told without changing anything.
int CheckEveryDossier(const du::ProgramOptions& options) {
  try {
    const std::vector<du::BatchDossier> dossiers = du::SelectDossiers(du::FindDossiers(du::SystemFileSystem(), *options.allBaseFolder),
                                                                      *options.allBaseFolder, options.onlyCodes, options.exceptCodes);
    // The backup folder once, before any dossier: one refusal when it can take no backup.
    const std::optional<du::BackupTarget> backup = BackupTargetOf(options);
    const std::optional<du::WriteSpeed> speed = WriteSpeedIn(*options.allBaseFolder);
    const unsigned jobs = JobsOf(options);
    const std::vector<du::BatchCheckResult> results = du::CheckEveryDossier(
        du::SystemFileSystem(), dossiers, jobs, backup ? &*backup : nullptr, speed ? &*speed : nullptr);
    std::cout << (options.json ? du::BatchCheckJson(dossiers, results, jobs) : du::BatchCheckText(dossiers, results, options.verbose, jobs))
              << std::flush;
    return du::BatchCheckExitStatus(results);
  } catch (const std::exception& error) {
    std::cerr << "dossier-update: " << du::TerminalSafe(error.what()) << '\n';
    return 1;
  }
}

int UpdateEveryDossier(const du::ProgramOptions& options) {
  const du::ReportHeading heading{du::LocalTimeText(std::chrono::system_clock::now()), std::string(du::kProgramVersion)};
  try {
    // From here on SIGINT and SIGTERM start no further dossier, and the run still tells what it did.
    const du::StopSignals signals;
    const std::vector<du::BatchDossier> dossiers = du::SelectDossiers(du::FindDossiers(du::SystemFileSystem(), *options.allBaseFolder),
                                                                      *options.allBaseFolder, options.onlyCodes, options.exceptCodes);
    // The report's folder is checked before any dossier changes.
    std::optional<du::ReportFile> report;
    if (options.reportPath) report.emplace(du::SystemFileSystem(), *options.reportPath);
    const std::optional<std::size_t> width = TerminalWidth();
    const auto mode = options.quiet ? du::BatchDisplay::Mode::kQuiet
                      : width       ? du::BatchDisplay::Mode::kBar
                                    : du::BatchDisplay::Mode::kLines;
    const unsigned jobs = JobsOf(options);
    // So is the log, and so is the backup folder.
    std::optional<du::RunLog> log;
    if (options.logPath) log.emplace(du::SystemFileSystem(), *options.logPath);
    if (options.backupFolder) du::CheckBackupFolder(du::SystemFolderCopying(), *options.backupFolder);
    du::BackupSpace backupSpace;
    du::DossierRunOptions runOptions = RunOptions(options);
    runOptions.backupSpace = &backupSpace;
    du::BatchDisplay display(dossiers, mode, std::cout, std::cerr, width.value_or(80));
    std::optional<du::LoggingObserver> logging;
    if (log) logging.emplace(dossiers, display, *log);
    du::BatchObserver& observer = logging ? static_cast<du::BatchObserver&>(*logging) : display;
    const std::vector<du::BatchResult> results =
        du::RunBatch(du::SystemFileSystem(), dossiers, jobs, runOptions, observer, &signals.Request());
    display.End();
    if (logging) {
      for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i].notStarted) logging->Record(i, results[i]);
      }
    }
    if (!options.quiet) std::cout << du::BatchSummary(dossiers, results) << std::flush;
    if (report) report->Write(du::BatchReportJson(heading, dossiers, results));
    bool failed = std::any_of(results.begin(), results.end(), [](const du::BatchResult& r) { return r.error.has_value(); });
    if (logging && logging->Failure()) {
      std::cerr << "dossier-update: " << du::TerminalSafe(*logging->Failure()) << '\n';
      failed = true;
    }
    if (const int signal = signals.Request().load(); signal != 0) {
      std::cerr << "dossier-update: "
                << du::Tr("stopped by a signal: the dossiers under way were finished, no other was started; "
                          "run the same command again to update the others")
                << '\n';
      return du::ExitStatusOfSignal(signal);
    }
    return failed ? 1 : 0;
  } catch (const std::exception& error) {
    std::cerr << "dossier-update: " << du::TerminalSafe(error.what()) << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  const du::ConsoleStreams console;
#endif
  du::InitMessages(argc > 0 ? argv[0] : nullptr);
  // A run holds every data file of its dossier open while it works, and a batch several runs.
  du::AllowManyOpenFiles();
  try {
    const du::ProgramOptions options = du::ParseProgramOptions(ProgramArguments(argc, argv));
    if (options.help) {
      std::cout << du::UsageText();
      return 0;
    }
    if (options.version) {
      std::cout << "dossier-update " << du::kProgramVersion << '\n';
      return 0;
    }
    if (options.restoreFolder) return RestoreFromBackup(options);
    if (options.check) return options.allBaseFolder ? CheckEveryDossier(options) : CheckOneDossier(options);
    return options.allBaseFolder ? UpdateEveryDossier(options) : UpdateOneDossier(options);
  } catch (const du::UsageError& error) {
    std::cerr << "dossier-update: " << du::TerminalSafe(error.what()) << '\n' << du::UsageHint() << '\n';
    return 1;
  }
}
