// The options of the executable, in front of the dossier's command line.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"

namespace du {

struct ProgramOptions {
  bool showWindow = true;  // false with --no-window: the progress text goes to standard error
  bool help = false;       // -h or --help: show the usage and touch nothing
  bool version = false;    // --version: show the release and touch nothing
  bool quiet = false;      // --quiet: no outcome line, no batch progress
  std::optional<std::string> allBaseFolder;  // --all BASEFOLDER: every dossier of that folder
  std::optional<unsigned> jobs;              // --jobs N (with --all): dossiers updated at once
  std::optional<std::string> reportPath;     // --report FILE (with --all): the JSON report
  std::optional<std::vector<std::string>> onlyCodes;    // --only ABC,DEF (with --all): those dossiers only
  std::optional<std::vector<std::string>> exceptCodes;  // --except ABC,DEF (with --all): every other dossier
  std::optional<std::string> backupFolder;   // --backup DIR: a copy of each dossier before it changes
  std::optional<std::string> logPath;        // --log FILE: appended to as each dossier ends
  std::optional<std::string> restoreFolder;  // --restore BACKUPFOLDER: put a dossier back from it
  bool check = false;      // --check: tell what an update would do, and change nothing
  bool json = false;       // --json (with --check): the report as one JSON document
  bool verbose = false;    // --verbose (with --check): every step, file and warning
  std::vector<std::string> dossierArguments;  // what follows the options: the dossier's command line
};

// Options come first, each as one word (`--jobs 4` or `--jobs=4`); the first word that is no
// option, or every word after "--", starts the dossier's command line. With -h, --help or
// --version nothing else is checked. Throws UsageError for an unknown option, a missing or bad
// value, an option given twice, --jobs or --report without --all, --log or --backup with
// --check, dossier words with --all, and no dossier at all; --restore with --all, --check or
// --backup, or followed by more than a base folder.
// Whether the dossier words may hold an option's name: on the Windows command line the dossier
// words are the raw text of a base folder, which may hold anything.
enum class DossierWords { kNoOptions, kRaw };
ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments,
                                   DossierWords dossierWords = DossierWords::kNoOptions);

// The usage text, in the user's language, in lines of at most 80 characters.
std::string UsageText();
// The line that follows a usage error: where the usage is.
std::string UsageHint();

}  // namespace du
