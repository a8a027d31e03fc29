// The check's reports as a person and a script read them: the text and the JSON document of
// one dossier's check, and of the check of every dossier of a base folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/batch_check.h"
#include "run/dossier_check.h"

namespace du {

// "ok", "warnings" or "blocked".
const char* CheckOutcomeName(CheckReport::Outcome outcome);

// The report as one JSON document (see the README), with every detail.
std::string CheckReportJson(const CheckReport& report);

// The report as lines of text for a person, a list to read before the update: the dossier and
// its data version, the stages that run, how many files change, the space the update needs,
// the warnings (those of one kind that come more than once as one line, with their count and
// the first names) and what would make the update fail, then the outcome. `verbose` adds each
// step with what it does to which file, every file of the folder after the update, and each
// warning on its own line.
std::string CheckReportText(const CheckReport& report, bool verbose);

// One line per dossier (its code, data version, outcome, number of warnings and what would
// make its update fail), then a summary: how many would be updated without warning, with
// warnings, and would fail, and which dossiers have warnings and would fail. `verbose` gives
// each dossier's whole report (as CheckReportText's) in place of its line.
// `jobs`: how many dossiers the batch would update at once, for the estimate of its time.
std::string BatchCheckText(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results,
                           bool verbose, unsigned jobs = 1);

// One JSON document: {"outcome", "dossiers": [{"code", "folder", "check" or "error"}]}, each
// "check" the single dossier's document.
std::string BatchCheckJson(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results,
                           unsigned jobs = 1);

// About how long the update of every dossier of `results` takes, `jobs` at a time: nothing
// when a dossier has no estimate.
std::optional<double> BatchSecondsEstimate(const std::vector<BatchCheckResult>& results, unsigned jobs);

// "about 0.4 s", "about 12 s", "about 3 min", "about 1 h 20 min".
std::string AboutTime(double seconds);

}  // namespace du
