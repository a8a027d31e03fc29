// The check's reports as a person and a script read them: the text and the JSON document of
// one dossier's check, and of the check of every dossier of a base folder.
#pragma once

#include <string>
#include <vector>

#include "run/batch_check.h"
#include "run/dossier_check.h"

namespace du {

// "ok", "warnings" or "blocked".
const char* CheckOutcomeName(CheckReport::Outcome outcome);

// The report as one JSON document (see the README), and as lines of text for a person.
std::string CheckReportJson(const CheckReport& report);
std::string CheckReportText(const CheckReport& report);

// Each dossier's report as text, then a summary: how many would be updated without warning,
// with warnings, and would fail, each of the last with its reason.
std::string BatchCheckText(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results);

// One JSON document: {"outcome", "dossiers": [{"code", "folder", "check" or "error"}]}, each
// "check" the single dossier's document.
std::string BatchCheckJson(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results);

}  // namespace du
