// dossier-inspect: lists and checks a dossier folder, or shows the records of one data file
// decoded by its layout. It only reads.
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <cstdio>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "run/command_line.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/path_syntax.h"
#include "base/windows1252.h"
#include "base/windows_text.h"
#include "records/file_system.h"
#include "run/shadow_files.h"
#include "records/published_file.h"
#include "run/commit_journal.h"
#include "run/migration.h"
#include "tools/inspect_folder.h"
#include "tools/inspect_layout.h"
#include "tools/inspect_records.h"
#include "tools/inspect_text.h"

namespace {

constexpr int kNothingWrong = 0;
constexpr int kFailed = 1;
constexpr int kSomethingWrong = 2;

const char* Usage() {
  return du::Tr(
      "usage: dossier-inspect CODE BASEFOLDER\n"
      "       dossier-inspect FOLDER\n"
      "       dossier-inspect FILE [--records A-B] [--format table|csv|json] [--raw]\n"
      "  The first two list a dossier folder (BASEFOLDER/S-VRN.CODE/ or FOLDER): its data\n"
      "  version, then every file with its stem, the releases of its layout, its record length,\n"
      "  its number of records and what is wrong with it, ranked: it stops the update, the\n"
      "  update warns of it, or it is harmless.\n"
      "  The third shows the records of one data file (all, or A to B; A- to the end; A alone),\n"
      "  member by member as its layout declares them; --raw keeps the trailing spaces of texts.\n"
      "  Tables fit the terminal's width (COLUMNS, else the terminal's, else 80 columns).\n"
      "  Exit status: 0 nothing wrong, 2 something wrong (listed), 1 failure.\n"
      "  --help (-h) shows this text, --version the release the update brings dossiers to.\n");
}

struct UsageError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

std::int64_t ParseRecordNumber(std::string_view text, std::string_view range) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1) {
    throw UsageError(du::Substitute(du::Tr("--records wants A-B with record numbers from 1, not '{1}'"), {range}));
  }
  return value;
}

// "A-B", "A-" (to the end) or "A" (that record alone).
void ParseRange(std::string_view range, du::inspect::DumpOptions& options) {
  const std::size_t dash = range.find('-');
  options.first = ParseRecordNumber(range.substr(0, dash), range);
  if (dash == std::string_view::npos) {
    options.last = options.first;
  } else if (dash + 1 < range.size()) {
    options.last = ParseRecordNumber(range.substr(dash + 1), range);
    if (options.last < options.first) {
      throw UsageError(du::Substitute(du::Tr("--records {1} is an empty range"), {range}));
    }
  }
}

// The width of the terminal: COLUMNS when it is set, else what the terminal says, else 80.
std::size_t TerminalWidth() {
  if (const char* columns = std::getenv("COLUMNS")) {
    std::size_t value = 0;
    const std::string_view text(columns);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && value > 0) return value;
  }
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &console) != 0) {
    const int columns = console.srWindow.Right - console.srWindow.Left + 1;
    if (columns > 0) return static_cast<std::size_t>(columns);
  }
#else
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  return 80;
}

bool OutputIsTerminal() {
#ifdef _WIN32
  return ::_isatty(::_fileno(stdout)) != 0;
#else
  return ::isatty(STDOUT_FILENO) == 1;
#endif
}

// A path from its UTF-8 name: Windows reads narrow names in its ANSI code page, so the path
// is made from the wide name there.
std::filesystem::path PathOf(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(du::WideText(utf8, du::op::kOpen, utf8));
#else
  return std::filesystem::path(utf8);
#endif
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of(du::kFolderSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int InspectFile(const std::string& path, const du::inspect::DumpOptions& options) {
  using namespace du::inspect;
  std::string name = BaseName(path);
  std::vector<std::string> anomalies;
  if (name.ends_with(du::kCommitJournalSuffix)) {
    throw std::runtime_error(du::Substitute(du::Tr("'{1}' is the commit journal of an interrupted update, not a data "
                                                 "file: the next update finishes it"),
                                         {TerminalSafe(path)}));
  }
  for (const std::string_view suffix : {du::kShadowSuffix, du::kTemporarySuffix}) {
    if (name.ends_with(suffix)) {
      name.resize(name.size() - suffix.size());
      anomalies.push_back(du::Substitute(
          du::Tr("a file left by an interrupted update, shown as {1}: the next update removes it"), {name}));
    }
  }
  const du::LayoutEntry* layout = LayoutOfName(name);
  if (layout == nullptr) {
    layout = LayoutOfName(name, true);
    if (layout == nullptr) {
      throw std::runtime_error(du::Substitute(du::Tr("no release knows a data file named '{1}'"), {TerminalSafe(name)}));
    }
    anomalies.push_back(du::Substitute(
        du::Tr("a name in another case than its stem {1}: an update does not read it under this name"),
        {layout->file.stem}));
  }
  // Opening never follows a symbolic link and never waits for a FIFO or device: such a file
  // is refused, named.
  du::FileSystem& fs = du::SystemFileSystem();
  if (const auto status = fs.Status(path); status && status->kind == du::FileStatus::Kind::kSymbolicLink) {
    throw du::FileError(du::op::kOpen, path, du::Tr("it is a symbolic link; name the file it leads to"));
  }
  const std::unique_ptr<du::File> file = fs.Open(path, du::OpenMode::kRead);
  for (std::string& anomaly : DumpRecords(*file, *layout, options, std::cout)) anomalies.push_back(std::move(anomaly));
  std::cout.flush();
  for (const std::string& anomaly : anomalies) {
    std::cerr << "dossier-inspect: " << TerminalSafe(path) << ": " << TerminalSafe(anomaly) << '\n';
  }
  return anomalies.empty() ? kNothingWrong : kSomethingWrong;
}

int InspectFolder(const std::string& folder, const std::string& code) {
  du::FileSystem& fs = du::SystemFileSystem();
  const du::inspect::FolderReport report = du::inspect::InspectFolder(fs, folder, code);
  du::inspect::PrintFolderReport(report, TerminalWidth(), std::cout);
  return report.AnomalyCount() == 0 ? kNothingWrong : kSomethingWrong;
}

// The code becomes part of every file name: one that could leave the base folder is refused.
void CheckCode(const std::string& code) {
  if (code.empty()) throw UsageError(du::Tr("the dossier code is empty"));
  du::CheckSafeCode(code, "dossier code");
}

int Run(const std::vector<std::string>& arguments) {
  du::inspect::DumpOptions options;
  bool recordOptions = false;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw UsageError(du::Substitute(du::Tr("{1} wants a value"), {argument}));
      return arguments[++i];
    };
    if (argument == "--help" || argument == "-h") {
      std::cout << Usage();
      return kNothingWrong;
    } else if (argument == "--version") {
      std::cout << "dossier-inspect " << du::kProgramVersion << '\n';
      return kNothingWrong;
    } else if (argument == "--records") {
      ParseRange(value(), options);
      recordOptions = true;
    } else if (argument == "--format") {
      const std::string& format = value();
      if (format == "table") {
        options.format = du::inspect::Format::kTable;
      } else if (format == "csv") {
        options.format = du::inspect::Format::kCsv;
      } else if (format == "json") {
        options.format = du::inspect::Format::kJson;
      } else {
        throw UsageError(
            du::Substitute(du::Tr("--format wants table, csv or json, not '{1}'"), {du::inspect::TerminalSafe(format)}));
      }
      recordOptions = true;
    } else if (argument == "--raw") {
      options.raw = true;
      recordOptions = true;
    } else if (argument.starts_with("--")) {
      throw UsageError(du::Substitute(du::Tr("unknown option '{1}'"), {du::inspect::TerminalSafe(argument)}));
    } else {
      words.push_back(argument);
    }
  }
  if (words.size() == 2) {
    if (recordOptions) throw UsageError(du::Tr("--records, --format and --raw go with a FILE"));
    CheckCode(words[0]);
    return InspectFolder(du::LocateDossier(words[0], words[1]).folder, words[0]);
  }
  if (words.size() != 1) {
    throw UsageError(words.empty() ? du::Tr("a FOLDER or FILE is missing") : du::Tr("too many arguments"));
  }
  const std::string& path = words[0];
  // A folder, or a link to one: a link to a dossier folder is how some practices share them.
  std::error_code notAFolder;
  if (std::filesystem::is_directory(PathOf(path), notAFolder)) {
    if (recordOptions) throw UsageError(du::Tr("--records, --format and --raw go with a FILE, not a folder"));
    const std::string folder =
        du::kFolderSeparators.find(path.back()) != std::string_view::npos ? path : path + du::kFolderSeparator;
    const std::optional<std::string> code = du::inspect::DossierCodeOf(du::SystemFileSystem(), folder);
    if (!code) {
      throw std::runtime_error(du::Substitute(du::Tr("cannot tell the dossier code of '{1}' (its name is not "
                                                   "S-VRN.CODE and it holds no one header): give it as "
                                                   "dossier-inspect CODE BASEFOLDER"),
                                           {du::inspect::TerminalSafe(path)}));
    }
    return InspectFolder(folder, *code);
  }
  options.width = TerminalWidth();
  options.terminal = OutputIsTerminal();
  return InspectFile(path, options);
}

}  // namespace

// The program's arguments in UTF-8: on Windows from the wide command line, since the narrow
// one is in the ANSI code page.
std::vector<std::string> Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count && words != nullptr; ++i) arguments.push_back(du::Utf8Text(words[i]));
  if (words != nullptr) ::LocalFree(words);
  return arguments;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  du::InitMessages(argc > 0 ? argv[0] : nullptr);
#ifdef _WIN32
  // What it writes is UTF-8: the console shows it as such.
  ::SetConsoleOutputCP(CP_UTF8);
#endif
  try {
    return Run(Arguments(argc, argv));
  } catch (const UsageError& error) {
    std::cerr << "dossier-inspect: " << error.what() << '\n' << du::Tr("Try 'dossier-inspect --help'.") << '\n';
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "dossier-inspect: " << error.what() << '\n';
  }
  return kFailed;
}
