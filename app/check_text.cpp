/*
 * Renders the check of one dossier, or of a batch, as text for people and as JSON for programs.
 * CheckReportText and CheckReportJson each walk a finished CheckReport, and the batch functions
 * build on them: the verbose text includes the full single texts, and the batch JSON nests the
 * single documents, indented. BatchSecondsEstimate supplies the time for both batch forms. Wording
 * in the text goes through translation, while JSON keys and outcome words are fixed. No state is
 * kept between calls, and dossiers and results are matched by index.
 */
#include "app/check_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "app/outcome_line.h"
#include "base/json_text.h"
#include "base/messages.h"
#include "base/size_text.h"
#include "base/terminal_text.h"

namespace du {
namespace {

// Seconds in JSON: a number with three decimals.
std::string JsonSeconds(double seconds) {
  std::array<char, 32> text{};
  // A negative time is written as 0.000, and 1.23456 as 1.235.
  std::snprintf(text.data(), text.size(), "%.3f", std::max(seconds, 0.0));
  return text.data();
}

// A missing file gives null and an empty one 0, so the two stay distinct.
std::string JsonLength(const std::optional<std::uint64_t>& length) {
  return length ? std::to_string(*length) : "null";
}

// Counts whole records: 130 bytes in records of 64 give 2, and the 2 bytes left over show only in
// the length fields. A record length of 0 stands for an unknown layout and gives null, which also
// avoids a division by zero.
std::string JsonRecords(const std::optional<std::uint64_t>& length, std::size_t recordLength) {
  return length && recordLength > 0 ? std::to_string(*length / recordLength) : "null";
}

// The indentation is that of a member of the document CheckReportJson writes. An empty list stays
// on one line as "[]".
std::string JsonNotes(const std::vector<CheckNote>& notes) {
  std::string out = "[";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    out += i > 0 ? ",\n    " : "\n    ";
    out += "{";
    // A note that concerns no particular file has an empty name, and its "file" key is left out
    // rather than written empty.
    if (!notes[i].file.empty()) out += "\"file\": " + JsonString(notes[i].file) + ", ";
    out += "\"message\": " + JsonString(notes[i].message) + "}";
  }
  return out + (notes.empty() ? "]" : "\n  ]");
}

// Joins the numbers without brackets, so the JSON array and the text line can share it: 62 and 100
// give "62, 100".
std::string Thresholds(const std::vector<std::int16_t>& stages, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < stages.size(); ++i) out += (i > 0 ? separator : "") + std::to_string(stages[i]);
  return out;
}

// "12 records", "12 records and 3 bytes", "missing", or the size alone for a file of no
// known layout.
std::string Described(const std::optional<std::uint64_t>& length, std::size_t recordLength) {
  if (!length) return Tr("missing");
  // This test must stay ahead of the divisions below, which need a record length above 0.
  if (recordLength == 0) return SizeText(*length);
  const auto records = static_cast<unsigned long>(*length / recordLength);
  std::string text = Substitute(TrPlural("{1} record", "{1} records", records), {std::to_string(records)});
  // A remainder means the file does not end on a record boundary. With records of 64, 130 bytes
  // read "2 records and 2 bytes", while 128 bytes read just "2 records".
  if (*length % recordLength != 0) {
    const auto bytes = static_cast<unsigned long>(*length % recordLength);
    text = Substitute(Tr("{1} and {2}"), {text, Substitute(TrPlural("{1} byte", "{1} bytes", bytes), {std::to_string(bytes)})});
  }
  return text;
}

// What a step does to a file, as the text says it.
std::string ActionWords(FileEventKind kind) {
  // These words are for the text; the JSON takes the action string stored with the file instead.
  // The switch has no default, so a compiler that warns of unhandled enumerators will point here
  // when one is added.
  switch (kind) {
    case FileEventKind::kConverted: return Tr("converted");
    case FileEventKind::kKept: return Tr("kept: it already holds records");
    case FileEventKind::kCreatedEmpty: return Tr("created empty");
    case FileEventKind::kRemoved: return Tr("removed");
    case FileEventKind::kRewritten: return Tr("rewritten");
    case FileEventKind::kRead: return Tr("read");
  }
  return Tr("read");
}

// The outcome as the text says it.
std::string OutcomeWords(CheckReport::Outcome outcome) {
  switch (outcome) {
    case CheckReport::Outcome::kOk: return Tr("ok");
    case CheckReport::Outcome::kWarnings: return Tr("warnings");
    case CheckReport::Outcome::kBlocked: return Tr("blocked");
  }
  // A value outside the cases is told as the worst outcome, as CheckOutcomeName does too.
  return Tr("blocked");
}

// How many files the update converts, removes, creates empty and rewrites, each file once: "37
// converted, 12 removed", or "nothing changes". A file counts as removed when it was in the
// folder before the update and is not after it.
std::string ChangesText(const CheckReport& report) {
  // The sets hold names, so a file touched by several steps counts once in each of them. The loops
  // further down then leave it in one set at most.
  std::set<std::string> converted, removed, created, rewritten;
  std::set<std::string> seen;
  for (const CheckedStep& step : report.steps) {
    for (const CheckedFile& file : step.files) {
      // Only a file's first appearance tells whether it was there before the update; in later
      // steps the length before is that step's own. A file that one step creates and a later one
      // removes has no length at first, so it does not count as removed.
      const bool first = seen.insert(file.name).second;
      if (first && file.lengthBefore && !report.after.contains(file.name)) removed.insert(file.name);
      // Files absent afterwards can count only as removed, so what earlier steps did to them is
      // left out.
      if (!report.after.contains(file.name)) continue;
      if (file.kind == FileEventKind::kConverted) converted.insert(file.name);
      if (file.kind == FileEventKind::kCreatedEmpty) created.insert(file.name);
      if (file.kind == FileEventKind::kRewritten) rewritten.insert(file.name);
    }
  }
  // Settles files that fell into several sets: converted wins over created empty, and that over
  // rewritten. A file created empty in one step and converted in the next counts as converted.
  for (const std::string& name : converted) {
    created.erase(name);
    rewritten.erase(name);
  }
  for (const std::string& name : created) rewritten.erase(name);
  std::string text;
  // Leaves out counts of zero and puts the comma before each part but the first. With 37 converted
  // and 12 removed the text is "37 files converted, 12 removed".
  const auto add = [&text](std::size_t count, const char* singular, const char* plural) {
    if (count == 0) return;
    const auto n = static_cast<unsigned long>(count);
    text += (text.empty() ? "" : ", ") + Substitute(TrPlural(singular, plural, n), {std::to_string(n)});
  };
  add(converted.size(), "{1} file converted", "{1} files converted");
  add(removed.size(), "{1} removed", "{1} removed");
  add(created.size(), "{1} created empty", "{1} created empty");
  add(rewritten.size(), "{1} rewritten", "{1} rewritten");
  return text.empty() ? std::string(Tr("nothing changes")) : text;
}

// The steps of the update and what each does to which files, then every file of the folder
// after the update with its size.
void WriteSteps(std::ostringstream& out, const CheckReport& report) {
  // Remembers the stage of the last step, so that steps in a row share one heading. A step with
  // stage 0 at the start would get none.
  std::int16_t stage = 0;
  for (const CheckedStep& step : report.steps) {
    if (step.stage != stage) out << "  " << Substitute(Tr("stage {1}:"), {std::to_string(step.stage)}) << '\n';
    stage = step.stage;
    // A step without a name holds what happens to the files before the named steps.
    out << "    " << (step.name.empty() ? std::string(Tr("before its first step")) : step.shownName) << ":\n";
    for (const CheckedFile& file : step.files) {
      out << "      " << TerminalSafe(file.name) << ": " << ActionWords(file.kind) << " (";
      // For these actions a single size is enough. The others show both sizes: a new empty file of
      // known layout reads "missing -> 0 records".
      if (file.kind == FileEventKind::kRemoved || file.kind == FileEventKind::kRead || file.kind == FileEventKind::kKept) {
        out << Described(file.lengthBefore, file.recordLength);
      } else {
        out << Described(file.lengthBefore, file.recordLength) << " -> " << Described(file.lengthAfter, file.recordLength);
      }
      out << ")\n";
    }
  }
  const auto count = static_cast<unsigned long>(report.after.size());
  out << "  "
      << Substitute(TrPlural("after the update, the folder holds {1} file:", "after the update, the folder holds {1} files:", count),
                    {std::to_string(count)})
      << '\n';
  for (const auto& [name, length] : report.after) out << "    " << TerminalSafe(name) << "  " << SizeText(length) << '\n';
}

// The line of one dossier in the check of every dossier: "ABC: data version 62, ok",
// "DEF: data version 0, 2 warnings", "XYZ: data version 150, would fail: <why>".
std::string DossierCheckLine(const BatchDossier& dossier, const BatchCheckResult& result) {
  const std::string code = TerminalSafe(dossier.location.code);
  // Without a report there must be an error, since it is read here without a test.
  if (!result.report) return Substitute(Tr("{1}: the check could not run: {2}"), {code, TerminalSafe(*result.error)});
  const CheckReport& report = *result.report;
  const std::string version = report.version ? Substitute(Tr("data version {1}"), {std::to_string(*report.version)})
                                             : std::string(Tr("data version not read"));
  const auto warnings = static_cast<unsigned long>(report.warnings.size());
  const std::string warningCount = Substitute(TrPlural("{1} warning", "{1} warnings", warnings), {std::to_string(warnings)});
  switch (report.GetOutcome()) {
    case CheckReport::Outcome::kOk: return Substitute(Tr("{1}: {2}, ok"), {code, version});
    case CheckReport::Outcome::kWarnings: return Substitute(Tr("{1}: {2}, {3}"), {code, version, warningCount});
    // Leaves the switch for the two longer forms below, which add the reason.
    case CheckReport::Outcome::kBlocked: break;
  }
  // Gives just the first reason, to keep to one line; CheckReportText lists them all. A blocked
  // outcome must come with at least one blocker, or there is no first element to read.
  const std::string reason = TerminalSafe(report.blockers.front().message);
  if (warnings > 0) return Substitute(Tr("{1}: {2}, {3}, would fail: {4}"), {code, version, warningCount, reason});
  return Substitute(Tr("{1}: {2}, would fail: {3}"), {code, version, reason});
}

// A document of the single check, indented one level deeper to sit inside the batch's.
std::string Indented(const std::string& document) {
  std::string out;
  // A JSON string cannot hold a raw line feed, so each one found here is layout. The last one gets
  // no spaces and is then dropped, so that the caller can close its object right behind: "{", "}"
  // on two lines keeps its shape, with the brace four columns in.
  for (std::size_t i = 0; i < document.size(); ++i) {
    out += document[i];
    if (document[i] == '\n' && i + 1 < document.size()) out += "    ";
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

// These words are part of the JSON format and stay untranslated; OutcomeWords gives the ones for
// people.
const char* CheckOutcomeName(CheckReport::Outcome outcome) {
  switch (outcome) {
    case CheckReport::Outcome::kOk: return "ok";
    case CheckReport::Outcome::kWarnings: return "warnings";
    case CheckReport::Outcome::kBlocked: return "blocked";
  }
  return "blocked";
}

// The document is put together by hand, so commas need care: members end with their own comma
// except "blockers", which is last. A member added after it must move that comma. Empty lists and
// objects close on the same line. Indented relies on the line feeds written here to nest the
// document in a batch.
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
      // The record counts are null for a file of unknown layout, and the lengths are there to be
      // used then.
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
  // The space needed is a plain number, while the space available may be unknown and is then null.
  out += "  \"space\": {\"needed\": " + std::to_string(report.spaceNeeded) +
         ", \"available\": " + JsonLength(report.spaceAvailable) + "},\n";
  out += "  \"estimate\": {\"seconds\": " + (report.secondsEstimate ? JsonSeconds(*report.secondsEstimate) : std::string("null")) +
         ", \"bytes_read\": " + std::to_string(report.bytesRead) + ", \"bytes_written\": " + std::to_string(report.bytesWritten) +
         ", \"files\": " + std::to_string(report.filesTouched) + "},\n";
  out += "  \"warnings\": " + JsonNotes(report.warnings) + ",\n";
  out += "  \"blockers\": " + JsonNotes(report.blockers) + "\n";
  return out + "}\n";
}

// Builds the text from the version down to the outcome. A blocked dossier skips the lines on
// files, space and time, but its stages, warnings and blockers are still told.
std::string CheckReportText(const CheckReport& report, bool verbose) {
  std::ostringstream out;
  const std::string folder = TerminalSafe(report.folder);
  out << (report.version ? Substitute(Tr("dossier '{1}': data version {2}"), {folder, std::to_string(*report.version)})
                         : Substitute(Tr("dossier '{1}': data version not read"), {folder}))
      << '\n';
  out << "  "
      << (report.stages.empty() ? std::string(Tr("stages: none"))
                                : Substitute(Tr("stages: {1}"), {Thresholds(report.stages, ", ")}))
      << '\n';
  // A dossier whose update would fail keeps its files: no change or space to tell.
  const bool blocked = !report.blockers.empty();
  std::uint64_t bytesAfter = 0;
  for (const auto& [name, length] : report.after) bytesAfter += length;
  const auto filesAfter = static_cast<unsigned long>(report.after.size());
  if (!blocked) {
    out << "  "
        << Substitute(TrPlural("files: {1}; afterwards the folder holds {2} file, {3}",
                             "files: {1}; afterwards the folder holds {2} files, {3}", filesAfter),
                    {ChangesText(report), std::to_string(filesAfter), SizeText(bytesAfter)})
        << '\n';
  }
  // Written for a blocked dossier too, since the steps gathered so far may help to explain the
  // block.
  if (verbose) WriteSteps(out, report);
  if (!blocked) {
    out << "  "
        << (report.spaceAvailable
                ? Substitute(Tr("space: the update needs at most {1} beside the dossier's files; {2} are free"),
                             {SizeText(report.spaceNeeded), SizeText(*report.spaceAvailable)})
                : Substitute(Tr("space: the update needs at most {1} beside the dossier's files"),
                             {SizeText(report.spaceNeeded)}))
        << '\n';
    // Without an estimate the line is left out, rather than giving a time of zero.
    if (report.secondsEstimate) {
      out << "  " << Substitute(Tr("time: {1} on this machine (an estimate, not a promise)"), {AboutTime(*report.secondsEstimate)})
          << '\n';
    }
  }
  std::vector<std::string> warnings;
  // The verbose form prints one line per warning; the short one prints the lines GroupedWarnings
  // makes of them.
  if (verbose) {
    for (const CheckNote& note : report.warnings) warnings.push_back(WarningText(note));
  } else {
    warnings = GroupedWarnings(report.warnings);
  }
  for (const std::string& warning : warnings) out << "  " << Substitute(Tr("warning: {1}"), {warning}) << '\n';
  for (const CheckNote& note : report.blockers) {
    out << "  " << Substitute(Tr("blocked: {1}"), {TerminalSafe(note.message)}) << '\n';
  }
  out << "  " << Substitute(Tr("outcome: {1}"), {OutcomeWords(report.GetOutcome())}) << '\n';
  return out.str();
}

// The unit grows with the time. The floor of 0.1 keeps a very short update from reading as no time
// at all.
std::string AboutTime(double seconds) {
  seconds = std::max(seconds, 0.1);
  if (seconds < 60) return Substitute(Tr("about {1} s"), {seconds < 10 ? SecondsText(seconds) : std::to_string(std::lround(seconds))});
  // Rounds to minutes before choosing between the last two forms, so 3580 s become 60 minutes and
  // read "about 1 h 0 min", not "about 60 min". 5400 s give 90 minutes, "about 1 h 30 min".
  const long minutes = std::lround(seconds / 60);
  if (minutes < 60) return Substitute(Tr("about {1} min"), {std::to_string(minutes)});
  return Substitute(Tr("about {1} h {2} min"), {std::to_string(minutes / 60), std::to_string(minutes % 60)});
}

// Takes the larger of two bounds: the work shared evenly among the jobs, and the longest dossier,
// which one job must do alone. For 10, 10 and 40 s with 4 jobs, the share is 15 s and the result
// 40 s; with 1 job it is 60 s. A batch with nothing to add up gives 0.
std::optional<double> BatchSecondsEstimate(const std::vector<BatchCheckResult>& results, unsigned jobs) {
  double total = 0;
  double largest = 0;
  for (const BatchCheckResult& result : results) {
    if (!result.report) continue;
    if (!result.report->blockers.empty()) continue;  // refused at once
    // One unknown time makes the whole unknown, as a sum without it would promise too little.
    if (!result.report->secondsEstimate) return std::nullopt;
    total += *result.report->secondsEstimate;
    largest = std::max(largest, *result.report->secondsEstimate);
  }
  // Zero jobs are counted as one, which avoids a division by zero.
  return std::max(total / std::max(jobs, 1U), largest);
}

// One pass writes the dossiers and collects the counts and codes for the closing lines. The number
// of jobs affects only the time line.
std::string BatchCheckText(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results,
                           bool verbose, unsigned jobs) {
  std::string out;
  std::array<unsigned long, 3> counts{};
  std::string warned;
  std::string failed;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const BatchCheckResult& result = results[i];
    const std::string code = TerminalSafe(dossiers[i].location.code);
    // A dossier whose check could not run has no report to expand, so it gets its single line in
    // the verbose form too.
    if (verbose && result.report) {
      out += CheckReportText(*result.report, true) + "\n";
    } else {
      out += DossierCheckLine(dossiers[i], result) + "\n";
    }
    const CheckReport::Outcome outcome = OutcomeOf(result);
    // The enumerator's value is the slot, and the line below prints slots 0, 1 and 2 as ok, with
    // warnings and would fail. The enum must keep that order.
    ++counts[static_cast<std::size_t>(outcome)];
    if (outcome == CheckReport::Outcome::kWarnings) warned += (warned.empty() ? "" : ", ") + code;
    if (outcome == CheckReport::Outcome::kBlocked) failed += (failed.empty() ? "" : ", ") + code;
  }
  const auto total = static_cast<unsigned long>(results.size());
  out += Substitute(TrPlural("checked {1} dossier: {2} ok, {3} with warnings, {4} would fail",
                             "checked {1} dossiers: {2} ok, {3} with warnings, {4} would fail", total),
                    {std::to_string(total), std::to_string(counts[0]), std::to_string(counts[1]), std::to_string(counts[2])}) +
         "\n";
  if (!warned.empty()) out += "  " + Substitute(Tr("with warnings: {1}"), {warned}) + "\n";
  if (!failed.empty()) out += "  " + Substitute(Tr("would fail: {1}"), {failed}) + "\n";
  // With no estimate for the batch the line is left out. The plural follows the number of jobs,
  // not of dossiers.
  if (const std::optional<double> seconds = BatchSecondsEstimate(results, jobs)) {
    out += "  " +
           Substitute(TrPlural("time: {1} on this machine, {2} dossier at a time (an estimate, not a promise)",
                               "time: {1} on this machine, {2} dossiers at a time (an estimate, not a promise)", jobs),
                      {AboutTime(*seconds), std::to_string(jobs)}) +
           "\n";
  }
  // The hint is useful only when details were held back and some dossier has a warning or would
  // fail.
  if (!verbose && (!warned.empty() || !failed.empty())) {
    out += Tr("the details of one dossier: dossier-update --check [--verbose] CODE BASEFOLDER") + std::string("\n");
  }
  return out;
}

std::string BatchCheckJson(const std::vector<BatchDossier>& dossiers, const std::vector<BatchCheckResult>& results,
                           unsigned jobs) {
  const int status = BatchCheckExitStatus(results);
  // The outcome is derived from the exit status, so the document and the status cannot disagree: 1
  // is blocked, 2 is warnings, and other values are ok.
  const CheckReport::Outcome outcome = status == 1   ? CheckReport::Outcome::kBlocked
                                       : status == 2 ? CheckReport::Outcome::kWarnings
                                                     : CheckReport::Outcome::kOk;
  const std::optional<double> seconds = BatchSecondsEstimate(results, jobs);
  std::string out = "{\n  \"outcome\": \"" + std::string(CheckOutcomeName(outcome)) + "\",\n  \"estimate\": {\"seconds\": " +
                    (seconds ? JsonSeconds(*seconds) : std::string("null")) + ", \"jobs\": " + std::to_string(jobs) +
                    "},\n  \"dossiers\": [";
  for (std::size_t i = 0; i < results.size(); ++i) {
    out += i > 0 ? ",\n    " : "\n    ";
    out += "{\"code\": " + JsonString(dossiers[i].location.code) + ", \"folder\": " + JsonString(dossiers[i].location.folder);
    // An entry has either "check" or "error", which tells a reader whether the check ran. As in
    // DossierCheckLine, a result without a report must hold an error.
    if (results[i].report) {
      out += ", \"check\": " + Indented(CheckReportJson(*results[i].report)) + "}";
    } else {
      out += ", \"error\": " + JsonString(*results[i].error) + "}";
    }
  }
  return out + (results.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace du
