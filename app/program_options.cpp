#include "app/program_options.h"

#include <charconv>
#include <string_view>

#include "app/messages.h"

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

void SetOnce(std::optional<std::string>& option, std::string_view name, const std::string& value) {
  if (option) throw UsageError(Substitute(Tr("{1} is given twice"), {name}));
  if (value.empty()) throw UsageError(Substitute(Tr("{1} wants a value that is not empty"), {name}));
  option = value;
}

}  // namespace

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments) {
  ProgramOptions options;
  auto next = arguments.begin();
  std::optional<std::string> jobs;
  while (next != arguments.end()) {
    const std::string& word = *next;
    if (word == "--") {
      ++next;
      break;
    }
    if (word.size() < 2 || word[0] != '-') break;
    ++next;
    // `--name=value` or `--name value`
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const auto value = [&]() -> std::string {
      if (equals != std::string::npos) return word.substr(equals + 1);
      if (next == arguments.end()) throw UsageError(Substitute(Tr("{1} wants a value"), {name}));
      return *next++;
    };
    const auto flag = [&](bool& option) {
      if (equals != std::string::npos) throw UsageError(Substitute(Tr("{1} takes no value"), {name}));
      option = true;
    };
    if (name == "-h" || name == "--help") {
      flag(options.help);
      return options;
    } else if (name == "--version") {
      flag(options.version);
      return options;
    } else if (name == "--no-window") {
      bool noWindow = false;
      flag(noWindow);
      options.showWindow = false;
    } else if (name == "--quiet") {
      flag(options.quiet);
    } else if (name == "--all") {
      SetOnce(options.allBaseFolder, name, value());
    } else if (name == "--jobs") {
      SetOnce(jobs, name, value());
    } else if (name == "--report") {
      SetOnce(options.reportPath, name, value());
    } else if (name == "--backup") {
      SetOnce(options.backupFolder, name, value());
    } else if (name == "--check") {
      flag(options.check);
    } else if (name == "--json") {
      flag(options.json);
    } else {
      throw UsageError(Substitute(Tr("unknown option '{1}'"), {word}));
    }
  }
  options.dossierArguments.assign(next, arguments.end());
  if (jobs) options.jobs = ParseJobs(*jobs);

  if (options.json && !options.check) throw UsageError(Tr("--json goes with --check"));
  if (options.check && (options.backupFolder || options.reportPath)) {
    throw UsageError(Tr("--check changes nothing and goes with neither --backup nor --report"));
  }
  if (options.allBaseFolder) {
    if (!options.dossierArguments.empty()) {
      throw UsageError(Substitute(Tr("--all updates every dossier of its folder and takes no dossier code ('{1}')"),
                                  {options.dossierArguments.front()}));
    }
  } else {
    if (options.jobs || options.reportPath) throw UsageError(Tr("--jobs and --report go with --all"));
    if (options.dossierArguments.empty()) throw UsageError(Tr("no dossier given"));
  }
  return options;
}

std::string UsageText() {
  return Tr(
      "usage: dossier-update [OPTIONS] CODE BASEFOLDER\n"
      "       dossier-update [OPTIONS] --all BASEFOLDER [--jobs N] [--report FILE]\n"
      "       dossier-update --check [--json] CODE BASEFOLDER\n"
      "       dossier-update --check [--json] --all BASEFOLDER [--jobs N]\n"
      "  Brings the data files of dossier CODE, kept in BASEFOLDER/S-VRN.CODE/, to the\n"
      "  release 17.1 layouts. CODE is exactly three characters. The whole command line may\n"
      "  also be given as one argument: 'CODE BASEFOLDER'.\n"
      "  Every run ends with one line saying what happened to the dossier. While it works, a\n"
      "  small window shows what it does; without a display, or with --no-window, that text\n"
      "  goes to standard error instead.\n"
      "  --all BASEFOLDER  update every dossier folder S-VRN.XXX of BASEFOLDER\n"
      "  --jobs N          with --all: N dossiers at once (default: the number of processors)\n"
      "  --report FILE     with --all: write what happened to each dossier to FILE (JSON)\n"
      "  --backup DIR      first copy each dossier, as it was, into DIR/S-VRN.XXX-VERSION-TIME/\n"
      "  --check           tell what an update would do (stages, files and their lengths\n"
      "                    afterwards, warnings, what would make it fail) and change nothing\n"
      "  --json            with --check: one JSON document\n"
      "  --quiet           no outcome line and no progress\n"
      "  --no-window       no window, even on a desktop\n"
      "  -h, --help        show this text\n"
      "  --version         show the release the files are brought to\n"
      "Exit status: 0 when every dossier was updated or already current, 1 otherwise.\n"
      "With --check: 0 when every update would succeed, 2 when one would succeed with\n"
      "warnings, 1 when one would fail.\n");
}

}  // namespace du
