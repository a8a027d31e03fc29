#include "app/program_options.h"

#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <string_view>

#include "base/messages.h"
#include "run/command_line.h"

namespace du {
namespace {

// The most dossiers a batch updates at once.
constexpr unsigned kMostJobs = 256;

unsigned ParseJobs(const std::string& text) {
  unsigned jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc{} || end != text.data() + text.size() || jobs < 1 || jobs > kMostJobs) {
    throw UsageError(Substitute(Tr("--jobs wants a whole number from 1 to {1}, not '{2}'"),
                                {std::to_string(kMostJobs), text}));
  }
  return jobs;
}

// One option of the executable: how it is spelt, what it sets, what it goes with, and its
// lines of the usage text.
struct OptionSpec {
  std::string_view name;       // "--all"
  std::string_view shortName;  // "-h"; "" when it has none
  std::string_view value;      // the value's name in the usage ("BASEFOLDER"); "" for a flag
  // Sets the option; `value` is the option's value, never empty ("" for a flag).
  void (*apply)(ProgramOptions& options, const std::string& value);
  std::string_view help;       // English; each line after the first goes under the first
  bool endsParsing = false;    // -h, --version: nothing else is read or checked
  std::string_view needs = {};     // an option it goes with only
  std::string_view excludes = {};  // an option it never goes with
  std::string_view conflict = {};  // the message when either of these is broken
};

// Every option, in the order of the usage text. The texts are translated when shown.
constexpr std::array kOptions{
    OptionSpec{"--all", "", TrLater("BASEFOLDER"), [](ProgramOptions& o, const std::string& v) { o.allBaseFolder = v; },
               TrLater("update every dossier folder S-VRN.XXX of BASEFOLDER")},
    OptionSpec{"--jobs", "-j", TrLater("N"), [](ProgramOptions& o, const std::string& v) { o.jobs = ParseJobs(v); },
               TrLater("with --all: N dossiers at once (default: the number of processors)"), false, "--all", "",
               TrLater("--jobs and --report go with --all")},
    OptionSpec{"--report", "", TrLater("FILE"), [](ProgramOptions& o, const std::string& v) { o.reportPath = v; },
               TrLater("with --all: write what happened to each dossier to FILE (JSON)"), false, "--all", "",
               TrLater("--jobs and --report go with --all")},
    OptionSpec{"--backup", "", TrLater("DIR"), [](ProgramOptions& o, const std::string& v) { o.backupFolder = v; },
               TrLater("first copy each dossier, as it was, into DIR/S-VRN.XXX-VERSION-TIME/"), false, "", "--check",
               TrLater("--check changes nothing and goes with neither --backup nor --report")},
    OptionSpec{"--log", "", TrLater("FILE"), [](ProgramOptions& o, const std::string& v) { o.logPath = v; },
               TrLater("append what happened to each dossier to FILE as it ends"), false, "", "--check",
               TrLater("--log goes with an update, not with --check")},
    OptionSpec{"--restore", "", TrLater("BACKUPFOLDER"), [](ProgramOptions& o, const std::string& v) { o.restoreFolder = v; },
               TrLater("put the dossier back from BACKUPFOLDER, a backup that --backup made,\n"
               "checked against its manifest first; BASEFOLDER (after it) defaults\n"
               "to the folder the backup was taken from")},
    OptionSpec{"--check", "", "", [](ProgramOptions& o, const std::string&) { o.check = true; },
               TrLater("tell what an update would do (stages, files and their lengths\n"
               "afterwards, warnings, what would make it fail) and change nothing"),
               false, "", "--report", TrLater("--check changes nothing and goes with neither --backup nor --report")},
    OptionSpec{"--json", "", "", [](ProgramOptions& o, const std::string&) { o.json = true; },
               TrLater("with --check: one JSON document"), false, "--check", "", TrLater("--json goes with --check")},
    OptionSpec{"--verbose", "", "", [](ProgramOptions& o, const std::string&) { o.verbose = true; },
               TrLater("with --check: also each step, what it does to which file, and\n"
               "every warning on its own line"), false, "--check", "", TrLater("--verbose goes with --check")},
    OptionSpec{"--quiet", "-q", "", [](ProgramOptions& o, const std::string&) { o.quiet = true; },
               TrLater("no outcome line and no progress")},
    OptionSpec{"--no-window", "", "", [](ProgramOptions& o, const std::string&) { o.showWindow = false; },
               TrLater("no window, even on a desktop")},
    OptionSpec{"--help", "-h", "", [](ProgramOptions& o, const std::string&) { o.help = true; },
               TrLater("show this text"), true},
    OptionSpec{"--version", "", "", [](ProgramOptions& o, const std::string&) { o.version = true; },
               TrLater("show the release the files are brought to"), true},
};

const OptionSpec* FindOption(std::string_view name) {
  const auto found = std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionSpec& option) {
    return option.name == name || (!option.shortName.empty() && option.shortName == name);
  });
  return found == kOptions.end() ? nullptr : &*found;
}

// The texts of the table, translated. They are string literals, so that the view's data is
// the whole text and ends with its zero byte, as the catalogue's look-up wants.
std::string Translated(std::string_view text) { return text.empty() ? std::string() : Tr(text.data()); }

// How an option is written in the usage's left column: "-h, --help", "--all BASEFOLDER".
std::string UsageColumn(const OptionSpec& option) {
  std::string column = option.shortName.empty() ? "" : std::string(option.shortName) + ", ";
  column += option.name;
  if (!option.value.empty()) column += " " + Translated(option.value);
  return column;
}

}  // namespace

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments, DossierWords dossierWords) {
  ProgramOptions options;
  std::set<std::string_view> given;
  auto next = arguments.begin();
  bool endOfOptions = false;
  while (next != arguments.end()) {
    const std::string& word = *next;
    if (word == "--") {
      ++next;
      endOfOptions = true;
      break;
    }
    if (word.size() < 2 || word[0] != '-') break;
    ++next;
    // `--name=value` or `--name value`
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const OptionSpec* option = FindOption(name);
    if (option == nullptr) throw UsageError(Substitute(Tr("unknown option '{1}'"), {word}));
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) throw UsageError(Substitute(Tr("{1} takes no value"), {name}));
    } else {
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (next == arguments.end()) {
        throw UsageError(Substitute(Tr("{1} wants a value"), {name}));
      } else {
        value = *next++;
      }
      if (given.contains(option->name)) throw UsageError(Substitute(Tr("{1} is given twice"), {name}));
      if (value.empty()) throw UsageError(Substitute(Tr("{1} wants a value that is not empty"), {name}));
    }
    option->apply(options, value);
    if (option->endsParsing) return options;
    given.insert(option->name);
  }
  options.dossierArguments.assign(next, arguments.end());
  // An option among the dossier words is one put in the wrong place, not a part of the base
  // folder (a folder named like an option follows "--").
  if (!endOfOptions && dossierWords == DossierWords::kNoOptions) {
    for (const std::string& word : options.dossierArguments) {
      if (word.size() >= 2 && word[0] == '-' && FindOption(word.substr(0, word.find('='))) != nullptr) {
        throw UsageError(Substitute(Tr("'{1}' comes after the dossier words: options go before them"), {word}));
      }
    }
  }

  for (const OptionSpec& option : kOptions) {
    if (!given.contains(option.name)) continue;
    if ((!option.needs.empty() && !given.contains(option.needs)) ||
        (!option.excludes.empty() && given.contains(option.excludes))) {
      throw UsageError(Translated(option.conflict));
    }
  }
  if (options.restoreFolder) {
    if (options.allBaseFolder || options.check || options.backupFolder) {
      throw UsageError(Tr("--restore goes with none of --all, --check and --backup"));
    }
    if (options.dossierArguments.size() > 1) {
      throw UsageError(Substitute(Tr("--restore takes no dossier code, only the base folder after the backup folder, not '{1}'"),
                                  {JoinArguments(options.dossierArguments)}));
    }
  } else if (options.allBaseFolder) {
    if (!options.dossierArguments.empty()) {
      throw UsageError(Substitute(Tr("--all updates every dossier of its folder and takes no dossier code ('{1}')"),
                                  {options.dossierArguments.front()}));
    }
  } else if (options.dossierArguments.empty()) {
    throw UsageError(Tr("no dossier given"));
  }
  return options;
}

namespace {

// The number of characters of a UTF-8 text.
std::size_t Characters(std::string_view text) { return CountUtf8Characters(text); }

// `text`'s words in lines of at most `width` characters, each line after the first starting
// with `indent` (the first is where the caller's text stands); a longer word stands alone.
std::string Wrapped(std::string_view text, std::size_t width, std::size_t firstColumn, const std::string& indent) {
  std::string out;
  std::size_t column = firstColumn;
  bool lineEmpty = true;
  for (std::size_t at = 0; at < text.size();) {
    at = text.find_first_not_of(" \n", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end;
    if (!lineEmpty && column + 1 + Characters(word) > width) {
      out += "\n" + indent;
      column = Characters(indent);
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += Characters(word);
    lineEmpty = false;
  }
  return out;
}

}  // namespace

std::string UsageText() {
  constexpr std::size_t kWidth = 80;
  const std::string intro = Tr(
      "usage: dossier-update [OPTIONS] CODE BASEFOLDER\n"
      "       dossier-update [OPTIONS] --all BASEFOLDER [--jobs N] [--report FILE]\n"
      "       dossier-update --check [--json] CODE BASEFOLDER\n"
      "       dossier-update --check [--json] --all BASEFOLDER [--jobs N]\n"
      "       dossier-update --restore BACKUPFOLDER [BASEFOLDER]\n"
      "  Brings the data files of dossier CODE, kept in BASEFOLDER/S-VRN.CODE/, to the\n"
      "  release 17.1 layouts. CODE is exactly three characters. The whole command line may\n"
      "  also be given as one argument: 'CODE BASEFOLDER'.\n"
      "  Every run ends with one line saying what happened to the dossier. While it works, a\n"
      "  small window shows what it does; without a display, or with --no-window, that text\n"
      "  goes to standard error instead.\n");
  // The synopsis lines as they are; the description after them (its lines start with two
  // spaces) as one paragraph, wrapped to the width.
  std::string text;
  std::string description;
  for (std::size_t at = 0; at < intro.size();) {
    const std::size_t end = std::min(intro.find('\n', at), intro.size());
    const std::string_view line = std::string_view(intro).substr(at, end - at);
    at = end + 1;
    if (line.starts_with("  ") && !line.starts_with("       ")) {
      description += std::string(line) + ' ';
    } else {
      text += std::string(line) + '\n';
    }
  }
  text += "  " + Wrapped(description, kWidth, 2, "  ") + '\n';
  // Each option: its column, then its help wrapped beside it; a column too wide for that
  // has its help on the lines under it.
  constexpr std::size_t kColumn = 16;
  const std::string indent(2 + kColumn + 2, ' ');
  for (const OptionSpec& option : kOptions) {
    const std::string column = UsageColumn(option);
    text += "  " + column;
    if (Characters(column) <= kColumn) {
      text += std::string(kColumn - Characters(column) + 2, ' ');
    } else {
      text += '\n' + indent;
    }
    text += Wrapped(Translated(option.help), kWidth, indent.size(), indent) + '\n';
  }
  text += Wrapped(Tr("Exit status: 0 when every dossier was updated or already current, 1 otherwise.\n"
                     "With --check: 0 when every update would succeed, 2 when one would succeed with\n"
                     "warnings, 1 when one would fail.\n"),
                  kWidth, 0, "") +
          '\n';
  return text;
}

std::string UsageHint() { return Tr("Try 'dossier-update --help'."); }

}  // namespace du
