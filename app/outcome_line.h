// The one line that tells what a run did to its dossier, in the user's language.
#pragma once

#include <string>
#include <vector>

#include "run/migration.h"
#include "run/restore.h"

namespace du {

// For example "ABC: updated from version 62 to 171, 37 files converted, 12 removed, 0.4 s",
// or, with warnings, "ABC: updated from version 62 to 171 with 2 warnings, 37 files
// converted, 12 removed, 0.4 s". A run that found no header says "no header found: updated
// from version 0 to 171, ..." when it converted the folder's data files, and "no header found,
// created a new dossier at version 171" when the folder held none.
std::string OutcomeLine(const std::string& code, const RunReport& report, double seconds);

// A warning as the check and the run tell it: "'NOTES.TXT' is not a file of the dossier ...".
// (Made safe for a terminal and a log, as every name the outcome lines print.)
std::string WarningText(const FileNote& warning);

// The lines that follow the outcome line on standard error, one per warning of the run, or
// one per kind where a kind comes more than once (GroupedWarnings):
// "ABC: warning: 'NOTES.TXT' is not a file of the dossier ...".
std::vector<std::string> WarningLines(const std::string& code, const RunReport& report);
// The warnings as lines, in the order found; notes of one kind that come more than once make
// one line with their count and the first few names.
std::vector<std::string> GroupedWarnings(const std::vector<FileNote>& warnings);

// What a restore did: "ABC: restored from the backup '/srv/backup/S-VRN.ABC-62-20261216-190312/';
// the folder it replaced is now '/srv/compta/S-VRN.ABC.replaced-20261218-101500'".
std::string RestoreLine(const RestoreOutcome& outcome);

// Seconds with one decimal and a point, whatever the locale: "0.4".
std::string SecondsText(double seconds);

}  // namespace du
