#include "app/check_text.h"

#include <sstream>

#include "app/outcome_line.h"
#include "base/json_text.h"
#include "base/terminal_text.h"

namespace du {
namespace {

std::string JsonLength(const std::optional<std::uint64_t>& length) {
  return length ? std::to_string(*length) : "null";
}

std::string JsonRecords(const std::optional<std::uint64_t>& length, std::size_t recordLength) {
  return length && recordLength > 0 ? std::to_string(*length / recordLength) : "null";
}

std::string JsonNotes(const std::vector<CheckNote>& notes) {
  std::string out = "[";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    out += i > 0 ? ",\n    " : "\n    ";
    out += "{";
    if (!notes[i].file.empty()) out += "\"file\": " + JsonString(notes[i].file) + ", ";
    out += "\"message\": " + JsonString(notes[i].message) + "}";
  }
  return out + (notes.empty() ? "]" : "\n  ]");
}

std::string Thresholds(const std::vector<std::int16_t>& stages, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < stages.size(); ++i) out += (i > 0 ? separator : "") + std::to_string(stages[i]);
  return out;
}

// "12 records (1,320 bytes)", "missing", or the length alone for a file of no known layout.
std::string Described(const std::optional<std::uint64_t>& length, std::size_t recordLength) {
  if (!length) return "missing";
  if (recordLength == 0) return std::to_string(*length) + " bytes";
  std::string text = std::to_string(*length / recordLength) + " records";
  if (*length % recordLength != 0) text += " and " + std::to_string(*length % recordLength) + " bytes";
  return text;
}

// Why a dossier's update would fail: its first blocker, or the check's own failure.
std::string ReasonOf(const BatchCheckResult& result) {
  if (result.error) return "the check could not run: " + *result.error;
  if (result.report && !result.report->blockers.empty()) return result.report->blockers.front().message;
  return "";
}

// A document of the single check, indented one level deeper to sit inside the batch's.
std::string Indented(const std::string& document) {
  std::string out;
  for (std::size_t i = 0; i < document.size(); ++i) {
    out += document[i];
    if (document[i] == '\n' && i + 1 < document.size()) out += "    ";
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

const char* CheckOutcomeName(CheckReport::Outcome outcome) {
  switch (outcome) {
    case CheckReport::Outcome::kOk: return "ok";
    case CheckReport::Outcome::kWarnings: return "warnings";
    case CheckReport::Outcome::kBlocked: return "blocked";
  }
  return "blocked";
}

std::string CheckReportJson(const CheckReport& report) {
  std::string out = "{\n";
  out += "  \"folder\": " + JsonString(report.folder) + ",\n";
  out += "  \"version\": " + (report.version ? std::to_string(*report.version) : std::string("null")) + ",\n";
  out += "  \"outcome\": \"" + std::string(CheckOutcomeName(report.GetOutcome())) + "\",\n";
  out += "  \"stages\": [" + Thresholds(report.stages, ", ") + "],\n";
  out += "  \"steps\": [";
  for (std::size_t i = 0; i < report.steps.size(); ++i) {
    const CheckedStep& step = report.steps[i];
    out += i > 0 ? ",\n    " : "\n    ";
    out += "{\"stage\": " + std::to_string(step.stage) + ", \"step\": " + JsonString(step.name) + ", \"files\": [";
    for (std::size_t k = 0; k < step.files.size(); ++k) {
      const CheckedFile& file = step.files[k];
      out += k > 0 ? ",\n      " : "\n      ";
      out += "{\"file\": " + JsonString(file.name) + ", \"action\": " + JsonString(file.action) +
             ", \"records_before\": " + JsonRecords(file.lengthBefore, file.recordLength) +
             ", \"records_after\": " + JsonRecords(file.lengthAfter, file.recordLength) +
             ", \"length_before\": " + JsonLength(file.lengthBefore) + ", \"length_after\": " + JsonLength(file.lengthAfter) + "}";
    }
    out += step.files.empty() ? "]}" : "\n    ]}";
  }
  out += report.steps.empty() ? "],\n" : "\n  ],\n";
  out += "  \"after\": {";
  bool first = true;
  for (const auto& [name, length] : report.after) {
    out += first ? "\n    " : ",\n    ";
    out += JsonString(name) + ": " + std::to_string(length);
    first = false;
  }
  out += report.after.empty() ? "},\n" : "\n  },\n";
  out += "  \"space\": {\"needed\": " + std::to_string(report.spaceNeeded) +
         ", \"available\": " + JsonLength(report.spaceAvailable) + "},\n";
  out += "  \"warnings\": " + JsonNotes(report.warnings) + ",\n";
  out += "  \"blockers\": " + JsonNotes(report.blockers) + "\n";
  return out + "}\n";
}

std::string CheckReportText(const CheckReport& report) {
  std::ostringstream out;
  out << "dossier '" << TerminalSafe(report.folder) << "': ";
  out << (report.version ? "data version " + std::to_string(*report.version) : std::string("data version not read"));
  out << (report.stages.empty() ? "; no stage runs" : "; stages " + Thresholds(report.stages, ", ") + " run") << '\n';
  std::int16_t stage = 0;
  for (const CheckedStep& step : report.steps) {
    if (step.stage != stage) out << "stage " << step.stage << ":\n";
    stage = step.stage;
    out << "  " << (step.name.empty() ? std::string("before its first step") : step.name) << ":\n";
    for (const CheckedFile& file : step.files) {
      out << "    " << TerminalSafe(file.name) << ": " << file.action;
      if (file.kind == FileEventKind::kRemoved || file.kind == FileEventKind::kRead || file.kind == FileEventKind::kKept) {
        out << " (" << Described(file.lengthBefore, file.recordLength) << ")";
      } else {
        out << " (" << Described(file.lengthBefore, file.recordLength) << " -> "
            << Described(file.lengthAfter, file.recordLength) << ")";
      }
      out << '\n';
    }
  }
  out << "after the update, the folder holds " << report.after.size() << " files:\n";
  for (const auto& [name, length] : report.after) out << "  " << TerminalSafe(name) << "  " << length << " bytes\n";
  out << "space: the update needs at most " << report.spaceNeeded << " bytes free beside the dossier's files";
  if (report.spaceAvailable) out << "; " << *report.spaceAvailable << " bytes are free";
  out << '\n';
  for (const CheckNote& note : report.warnings) {
    out << "warning: " << WarningText(note) << '\n';
  }
  for (const CheckNote& note : report.blockers) out << "blocked: " << TerminalSafe(note.message) << '\n';
  out << "outcome: " << CheckOutcomeName(report.GetOutcome()) << '\n';
  return out.str();
}

std::string BatchCheckText(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results) {
  std::string out;
  std::size_t counts[3] = {0, 0, 0};
  std::string failures;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const BatchCheckResult& result = results[i];
    if (result.report) {
      out += CheckReportText(*result.report);
    } else {
      out += "dossier '" + TerminalSafe(dossiers[i].location.folder) + "': " + TerminalSafe(ReasonOf(result)) + "\n";
    }
    out += "\n";
    const CheckReport::Outcome outcome = OutcomeOf(result);
    ++counts[static_cast<int>(outcome)];
    if (outcome == CheckReport::Outcome::kBlocked) {
      failures += "  " + TerminalSafe(dossiers[i].location.code) + ": " + TerminalSafe(ReasonOf(result)) + "\n";
    }
  }
  out += "checked " + std::to_string(results.size()) + (results.size() == 1 ? " dossier: " : " dossiers: ") +
         std::to_string(counts[static_cast<int>(CheckReport::Outcome::kOk)]) + " ok, " +
         std::to_string(counts[static_cast<int>(CheckReport::Outcome::kWarnings)]) + " with warnings, " +
         std::to_string(counts[static_cast<int>(CheckReport::Outcome::kBlocked)]) + " would fail\n";
  return out + failures;
}

std::string BatchCheckJson(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results) {
  const int status = BatchCheckExitStatus(results);
  const CheckReport::Outcome outcome = status == 1   ? CheckReport::Outcome::kBlocked
                                       : status == 2 ? CheckReport::Outcome::kWarnings
                                                     : CheckReport::Outcome::kOk;
  std::string out = "{\n  \"outcome\": \"" + std::string(CheckOutcomeName(outcome)) + "\",\n  \"dossiers\": [";
  for (std::size_t i = 0; i < results.size(); ++i) {
    out += i > 0 ? ",\n    " : "\n    ";
    out += "{\"code\": " + JsonString(dossiers[i].location.code) + ", \"folder\": " + JsonString(dossiers[i].location.folder);
    if (results[i].report) {
      out += ", \"check\": " + Indented(CheckReportJson(*results[i].report)) + "}";
    } else {
      out += ", \"error\": " + JsonString(*results[i].error) + "}";
    }
  }
  return out + (results.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace du
