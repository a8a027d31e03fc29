/*
 * Turns the words of the command line into a ProgramOptions and builds the usage text, both from
 * one table of options. Each row of kOptions pairs an option's names, help and relations with a
 * small function that stores its value, and ReadCommandLine applies the rows to the options
 * object. ParseProgramOptions then checks what a row cannot express, such as rules that depend on
 * the dossier words or on --restore having no folder. Whatever is refused here leaves as a
 * UsageError, so a caller never receives a half-checked result, save when reading ended early and
 * nothing further is checked.
 */
#include "app/program_options.h"

#include <array>
#include <charconv>

#include "base/messages.h"
#include "base/option_table.h"
#include "base/option_usage.h"
#include "run/command_line.h"

namespace du {
namespace {

// The most dossiers a batch updates at once.
constexpr unsigned kMostJobs = 256;

// Runs while the command line is being read, as the setter of --jobs, so a bad number is reported
// before the relations between options are looked at.
unsigned ParseJobs(const std::string& text) {
  unsigned jobs = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  // All four tests are needed. "8x" parses as 8 but leaves `end` on the x; an empty text, "-1" or
  // " 8" gives an error, since from_chars takes neither a minus sign for an unsigned type nor
  // leading blanks; a number too large for unsigned gives an error too. "0" and "257" parse whole
  // and fail only the range.
  if (error != std::errc{} || end != text.data() + text.size() || jobs < 1 || jobs > kMostJobs) {
    throw UsageError(Substitute(Tr("--jobs wants a whole number from 1 to {1}, not '{2}'"),
                                {std::to_string(kMostJobs), text}));
  }
  return jobs;
}

// "ABC,DEF": the codes of dossiers, as the report names them.
std::vector<std::string> ParseCodes(const std::string& option, const std::string& text) {
  std::vector<std::string> codes;
  std::size_t start = 0;
  // For "ABC,DEF" the first pass finds the comma at 3, keeps "ABC" and sets start to 4; the second
  // finds no comma, keeps the rest and returns. Codes are kept as typed: neither their length nor
  // a repeated code is checked here.
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string code = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Catches an empty text as well as a comma at the start, at the end or next to another. With
    // "ABC," the second pass starts at 4, the text's length, where substr still gives an empty
    // string instead of throwing.
    if (code.empty()) {
      throw UsageError(Substitute(Tr("{1} wants dossier codes separated by commas, such as ABC,DEF, not '{2}'"), {option, text}));
    }
    codes.push_back(code);
    if (comma == std::string::npos) return codes;
    start = comma + 1;
  }
}

using ProgramOption = Option<ProgramOptions>;

// Every option, in the order of the usage text. The texts are translated when shown.
constexpr std::array kOptions{
    ProgramOption{{"--all", "", TrLater("BASEFOLDER"), TrLater("update every dossier folder S-VRN.XXX of BASEFOLDER")},
                  [](ProgramOptions& o, const std::string& v) { o.allBaseFolder = v; }},
    ProgramOption{{"--jobs", "-j", TrLater("N"), TrLater("with --all: N dossiers at once (default: the number of processors)"),
                   false, "--all", "", TrLater("--jobs and --report go with --all")},
                  [](ProgramOptions& o, const std::string& v) { o.jobs = ParseJobs(v); }},
    ProgramOption{{"--report", "", TrLater("FILE"),
                   TrLater("with --all: write what happened to each dossier to FILE (JSON);\n"
                           "with --restore: put back every dossier that FILE says was updated")},
                  [](ProgramOptions& o, const std::string& v) { o.reportPath = v; }},
    ProgramOption{{"--only", "", TrLater("CODES"), TrLater("with --all: only the dossiers of these codes (ABC,DEF)"), false,
                   "--all", "--except", TrLater("--only and --except go with --all, and not together")},
                  [](ProgramOptions& o, const std::string& v) { o.onlyCodes = ParseCodes("--only", v); }},
    ProgramOption{{"--except", "", TrLater("CODES"), TrLater("with --all: every dossier but those of these codes"), false,
                   "--all", "--only", TrLater("--only and --except go with --all, and not together")},
                  [](ProgramOptions& o, const std::string& v) { o.exceptCodes = ParseCodes("--except", v); }},
    ProgramOption{{"--backup", "", TrLater("DIR"),
                   TrLater("first copy each dossier, as it was, into DIR/S-VRN.XXX-VERSION-DATE-TIME/;\n"
                           "with --check: tell whether DIR can take those copies")},
                  [](ProgramOptions& o, const std::string& v) { o.backupFolder = v; }},
    ProgramOption{{"--log", "", TrLater("FILE"), TrLater("append what happened to each dossier to FILE as it ends"), false, "",
                   "--check", TrLater("--log goes with an update, not with --check")},
                  [](ProgramOptions& o, const std::string& v) { o.logPath = v; }},
    ProgramOption{{"--restore", "", TrLater("BACKUPFOLDER"),
                   TrLater("put the dossier back from BACKUPFOLDER, a backup that --backup made,\n"
                           "checked against its manifest first; BASEFOLDER (after it) defaults\n"
                           "to the folder the backup was taken from; without BACKUPFOLDER, with\n"
                           "--report FILE: every dossier FILE says a batch updated, from its backup"),
                   false, "", "", "", true},
                  [](ProgramOptions& o, const std::string& v) { o.restoreFolder = v; }},
    ProgramOption{{"--check", "", "",
                   TrLater("tell what an update would do (stages, files and their lengths\n"
                           "afterwards, warnings, what would make it fail) and change nothing"),
                   false, "", "--report", TrLater("--check changes nothing and goes without --report")},
                  [](ProgramOptions& o, const std::string&) { o.check = true; }},
    ProgramOption{{"--json", "", "",
                   TrLater("with --check: one JSON document; with --restore --report: the\n"
                           "restore's own report, one JSON document on standard output")},
                  [](ProgramOptions& o, const std::string&) { o.json = true; }},
    ProgramOption{{"--verbose", "", "",
                   TrLater("with --check: also each step, what it does to which file, and\n"
                           "every warning on its own line"),
                   false, "--check", "", TrLater("--verbose goes with --check")},
                  [](ProgramOptions& o, const std::string&) { o.verbose = true; }},
    ProgramOption{{"--quiet", "-q", "", TrLater("no outcome line and no progress")},
                  [](ProgramOptions& o, const std::string&) { o.quiet = true; }},
    ProgramOption{{"--no-window", "", "", TrLater("no window, even on a desktop")},
                  [](ProgramOptions& o, const std::string&) { o.showWindow = false; }},
    ProgramOption{{"--help", "-h", "", TrLater("show this text"), true},
                  [](ProgramOptions& o, const std::string&) { o.help = true; }},
    ProgramOption{{"--version", "", "", TrLater("show the release the files are brought to"), true},
                  [](ProgramOptions& o, const std::string&) { o.version = true; }},
};
// Derived from kOptions at compile time, so an option added to the table is also known to the
// misplaced-word check, the relation checks and the usage text.
constexpr auto kSpecs = SpecsOf(kOptions);

}  // namespace

// The order of the checks matters: the early return for a finished reading comes first, then the
// rules of the table, then those of each mode. --restore is tried before --all, and a plain update
// is what remains.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments, DossierWords dossierWords) {
  ProgramOptions options;
  const ReadOptions read = ReadCommandLine(kOptions, {OptionPlacement::kBeforeOperands, RepeatedValue::kRefused}, arguments, options);
  // Without this return, --help on its own would be refused further down for naming no dossier.
  // The options may be only partly filled at this point.
  if (read.ended) return options;
  options.dossierArguments = read.operands;
  // An option among the dossier words is one put in the wrong place, not a part of the base
  // folder (a folder named like an option follows "--").
  if (!read.endOfOptions && dossierWords == DossierWords::kNoOptions) {
    for (const std::string& word : options.dossierArguments) {
      if (FindOption(kSpecs, word) != nullptr) {
        throw UsageError(Substitute(Tr("'{1}' comes after the dossier words: options go before them"), {word}));
      }
    }
  }
  // Covers the pairs named in the table's rows, such as --jobs without --all, or --only together
  // with --except.
  CheckOptionRelations(kSpecs, read);
  // An empty restoreFolder means that --restore came without a folder, while an unset one means
  // that it was not given. So "--restore --report FILE" passes, and "--restore DIR --report FILE"
  // is refused.
  if (options.reportPath && !options.allBaseFolder && !(options.restoreFolder && options.restoreFolder->empty())) {
    throw UsageError(Tr("--report goes with --all, or with --restore and no backup folder"));
  }
  // Does not look for --report itself: "--restore --json" passes here and is refused just below,
  // where a restore without a folder must have a report.
  if (options.json && !options.check && !(options.restoreFolder && options.restoreFolder->empty())) {
    throw UsageError(Tr("--json goes with --check, or with --restore --report"));
  }
  // Restoring from a report names its dossiers there, so no dossier words are allowed. This branch
  // has to return by itself, because the checks after it are for a restore that names its folder
  // and for updates.
  if (options.restoreFolder && options.restoreFolder->empty()) {
    if (!options.reportPath) throw UsageError(Tr("--restore wants a backup folder, or --report FILE after it"));
    if (options.allBaseFolder || options.check || options.backupFolder || !options.dossierArguments.empty()) {
      throw UsageError(Tr("--restore --report FILE goes with none of --all, --check and --backup, and takes no dossier"));
    }
    return options;
  }
  if (options.restoreFolder) {
    if (options.allBaseFolder || options.check || options.backupFolder) {
      throw UsageError(Tr("--restore goes with none of --all, --check and --backup"));
    }
    // No word at all is fine, as the base folder is optional; this is why a restore must not reach
    // the "no dossier given" check. "--restore DIR ABC /srv" leaves two words and is refused.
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
    // Only the absence of words is refused here. Their number is not checked, since code and base
    // folder may come as two words or as a single one.
    throw UsageError(Tr("no dossier given"));
  }
  return options;
}

// The synopsis is written by hand, while the list of options comes from the table. A new option
// therefore shows up in the list by itself, but a new way of calling the program must be added to
// this text.
std::string UsageText() {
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
  return OptionUsage(intro, kSpecs,
                     Tr("Exit status: 0 when every dossier was updated or already current, 1 otherwise.\n"
                        "With --check: 0 when every update would succeed, 2 when one would succeed with\n"
                        "warnings, 1 when one would fail.\n"));
}

std::string UsageHint() { return Tr("Try 'dossier-update --help'."); }

}  // namespace du
