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

#include <array>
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
#include "base/option_table.h"
#include "base/option_usage.h"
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

// Exit statuses for the calling shell: kSomethingWrong means the inspection ran to its end and
// found anomalies, while a usage error or any other exception ends in kFailed.
constexpr int kNothingWrong = 0;
constexpr int kFailed = 1;
constexpr int kSomethingWrong = 2;

using du::UsageError;

std::int64_t ParseRecordNumber(std::string_view text, std::string_view range) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1) {
    throw UsageError(du::Substitute(du::Tr("--records wants A-B with record numbers from 1, not '{1}'"), {range}));
  }
  return value;
}

// "A-B", "A-" (to the end) or "A" (that record alone), in place of any range given before.
void ParseRange(std::string_view range, du::inspect::DumpOptions& options) {
  const std::size_t dash = range.find('-');
  const std::int64_t first = ParseRecordNumber(range.substr(0, dash), range);
  std::int64_t last = first;
  if (dash != std::string_view::npos) {
    last = dash + 1 < range.size() ? ParseRecordNumber(range.substr(dash + 1), range) : du::inspect::DumpOptions().last;
    if (last < first) throw UsageError(du::Substitute(du::Tr("--records {1} is an empty range"), {range}));
  }
  options.first = first;
  options.last = last;
}

// What the command line asks for, besides its words.
struct InspectOptions {
  du::inspect::DumpOptions dump;
  bool recordOptions = false;  // --records, --format or --raw: options of a FILE only
  bool help = false;
  bool version = false;
};

du::inspect::Format ParseFormat(const std::string& format) {
  if (format == "table") return du::inspect::Format::kTable;
  if (format == "csv") return du::inspect::Format::kCsv;
  if (format == "json") return du::inspect::Format::kJson;
  throw UsageError(du::Substitute(du::Tr("--format wants table, csv or json, not '{1}'"), {format}));
}

// Options stand anywhere; an option given again takes its last value, so that a script may
// add to a command line what changes a value it already holds.
constexpr du::OptionRules kRules{du::OptionPlacement::kAnywhere, du::RepeatedValue::kLastCounts};

using InspectOption = du::Option<InspectOptions>;

// Every option, in the order of the usage text. The texts are translated when shown.
constexpr std::array kOptions{
    InspectOption{{"--records", "", du::TrLater("A-B"),
                   du::TrLater("with a FILE: records A to B only, counted from 1; A- to the end, A alone that record")},
                  [](InspectOptions& o, const std::string& v) {
                    ParseRange(v, o.dump);
                    o.recordOptions = true;
                  }},
    InspectOption{{"--format", "", du::TrLater("FORMAT"),
                   du::TrLater("with a FILE: table (the default), csv or json")},
                  [](InspectOptions& o, const std::string& v) {
                    o.dump.format = ParseFormat(v);
                    o.recordOptions = true;
                  }},
    InspectOption{{"--raw", "", "", du::TrLater("with a FILE: keep the trailing spaces of texts")},
                  [](InspectOptions& o, const std::string&) {
                    o.dump.raw = true;
                    o.recordOptions = true;
                  }},
    InspectOption{{"--help", "-h", "", du::TrLater("show this text"), true},
                  [](InspectOptions& o, const std::string&) { o.help = true; }},
    InspectOption{{"--version", "", "", du::TrLater("show the release the update brings dossiers to"), true},
                  [](InspectOptions& o, const std::string&) { o.version = true; }},
};

std::string Usage() {
  return du::OptionUsage(
      du::Tr("usage: dossier-inspect CODE BASEFOLDER\n"
             "       dossier-inspect FOLDER\n"
             "       dossier-inspect FILE [--records A-B] [--format table|csv|json] [--raw]\n"
             "  The first two list a dossier folder (BASEFOLDER/S-VRN.CODE/ or FOLDER): its data\n"
             "  version, then every file with its stem, the releases of its layout, its record length,\n"
             "  its number of records and what is wrong with it, ranked: it stops the update, the\n"
             "  update warns of it, or it is harmless.\n"
             "\n"
             "  The third shows the records of one data file, member by member as its layout\n"
             "  declares them. Tables fit the terminal's width (COLUMNS, else the terminal's, else\n"
             "  80 columns).\n"),
      du::SpecsOf(kOptions), du::Tr("Exit status: 0 nothing wrong, 2 something wrong (listed), 1 failure.\n"));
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
  InspectOptions parsed;
  const du::ReadOptions read = du::ReadCommandLine(kOptions, kRules, arguments, parsed);
  if (parsed.help) {
    std::cout << Usage();
    return kNothingWrong;
  }
  if (parsed.version) {
    std::cout << "dossier-inspect " << du::kProgramVersion << '\n';
    return kNothingWrong;
  }
  du::CheckOptionRelations(du::SpecsOf(kOptions), read);
  du::inspect::DumpOptions& options = parsed.dump;
  const bool recordOptions = parsed.recordOptions;
  const std::vector<std::string>& words = read.operands;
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
    std::cerr << "dossier-inspect: " << du::inspect::TerminalSafe(error.what()) << '\n'
              << du::Tr("Try 'dossier-inspect --help'.") << '\n';
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "dossier-inspect: " << error.what() << '\n';
  }
  return kFailed;
}
