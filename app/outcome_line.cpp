/*
 * Words the result of an update or a restore as translated lines for a person. OutcomeLine picks
 * one sentence from the outcome, the warning count and whether data files were there, while
 * WarningLines puts the dossier's code before each line that GroupedWarnings makes. Names, codes
 * and messages go through TerminalSafe before they enter a sentence, so a finished warning is not
 * treated again. The functions keep no state and print nothing; they return text.
 */
#include "app/outcome_line.h"

#include <cmath>
#include <map>
#include <set>

#include "base/messages.h"
#include "base/size_text.h"
#include "base/terminal_text.h"

namespace du {

// Rounds to whole tenths before formatting: 0.26 s gives 3 tenths. A negative time counts as 0,
// since the cast to an unsigned type would turn it into a huge number.
std::string SecondsText(double seconds) {
  return TenthsText(static_cast<std::uint64_t>(std::llround(std::max(seconds, 0.0) * 10)));
}

// A note without a file name is its message alone, with no empty quotes before it.
std::string WarningText(const FileNote& warning) {
  if (warning.file.empty()) return TerminalSafe(warning.message);
  return Substitute(Tr("'{1}' {2}"), {TerminalSafe(warning.file), TerminalSafe(warning.message)});
}

namespace {

// "'A', 'B', 'C' and 38 more": the first few of `names`, quoted, and how many others there are.
std::string FirstNames(const std::vector<std::string>& names) {
  // With five names the first three are quoted and the text ends in "and 2 more"; with exactly
  // three nothing is added.
  constexpr std::size_t kShown = 3;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
    text += (i > 0 ? ", " : "") + Substitute(Tr("'{1}'"), {TerminalSafe(names[i])});
  }
  if (names.size() > kShown) {
    text = Substitute(Tr("{1} and {2} more"), {text, std::to_string(names.size() - kShown)});
  }
  return text;
}

}  // namespace

// The warnings as lines, in the order found; notes of one kind that come more than once make
// one line with their count and the first few names.
std::vector<std::string> GroupedWarnings(const std::vector<FileNote>& warnings) {
  // The first pass only collects file names by kind, because the count must be known before the
  // first line of a kind is written. Notes lacking a group or a file stay out of the map.
  std::map<std::string, std::vector<std::string>> byGroup;
  for (const FileNote& note : warnings) {
    if (!note.group.empty() && !note.file.empty()) byGroup[note.group].push_back(note.file);
  }
  std::vector<std::string> lines;
  std::set<std::string> told;
  for (const FileNote& note : warnings) {
    const auto group = byGroup.find(note.group);
    // The two empty() tests must come before group->second: for a note they catch, find() may have
    // returned end(). Any other note was entered by the first pass, so its group exists.
    if (note.group.empty() || note.file.empty() || group->second.size() < 2) {
      lines.push_back(WarningText(note));
    } else if (told.insert(note.group).second) {
      // insert() succeeds only for the first note of a kind, so the joined line stands where that
      // note stood. Notes A (kind g), X (no kind), B (kind g) give two lines: "2 g: 'A', 'B'",
      // then X.
      lines.push_back(Substitute(Tr("{1} {2}: {3}"), {std::to_string(group->second.size()), TerminalSafe(note.group),
                                                      FirstNames(group->second)}));
    }
  }
  return lines;
}

// There can be fewer lines than the warning count in OutcomeLine, which counts single notes: 41
// notes of one kind, each with a file, make one line here.
std::vector<std::string> WarningLines(const std::string& code, const RunReport& report) {
  std::vector<std::string> lines;
  for (const std::string& warning : GroupedWarnings(report.warnings)) {
    lines.push_back(Substitute(Tr("{1}: warning: {2}"), {TerminalSafe(code), warning}));
  }
  return lines;
}

std::string RestoreLine(const RestoreOutcome& outcome) {
  if (outcome.replacedFolder) {
    return Substitute(Tr("{1}: restored from the backup '{2}'; the folder it replaced is now '{3}'"),
                      {TerminalSafe(outcome.code), TerminalSafe(outcome.backupFolder), TerminalSafe(*outcome.replacedFolder)});
  }
  return Substitute(Tr("{1}: restored from the backup '{2}' into '{3}', where there was no dossier folder"),
                    {TerminalSafe(outcome.code), TerminalSafe(outcome.backupFolder), TerminalSafe(outcome.dossierFolder)});
}

std::string OutcomeLine(const std::string& dossierCode, const RunReport& report, double seconds) {
  const std::string code = TerminalSafe(dossierCode);
  const auto warningCount = static_cast<unsigned long>(report.warnings.size());
  const std::string warnings =
      Substitute(TrPlural("{1} warning", "{1} warnings", warningCount), {std::to_string(warningCount)});
  switch (report.outcome) {
    case RunOutcome::kAlreadyCurrent:
      return Substitute(Tr("{1}: already at version {2}, nothing to do"), {code, std::to_string(report.versionBefore)});
    case RunOutcome::kCreated:
      // Without a header, old data files read as version 0 and were converted: an update.
      if (report.hadDataFiles) break;
      if (warningCount > 0) {
        return Substitute(Tr("{1}: no header found, created a new dossier at version {2} with {3}"),
                          {code, std::to_string(report.versionAfter), warnings});
      }
      return Substitute(Tr("{1}: no header found, created a new dossier at version {2}"),
                        {code, std::to_string(report.versionAfter)});
    case RunOutcome::kFinished:
      return Substitute(Tr("{1}: finished an interrupted update"), {code});
    case RunOutcome::kUpdated:
      break;
  }
  // Only kUpdated, and kCreated with data files, get this far; the other outcomes have returned
  // without counts or time.
  const auto converted = static_cast<unsigned long>(report.counts.filesConverted);
  const auto removed = static_cast<unsigned long>(report.counts.filesRemoved);
  const std::string convertedText =
      Substitute(TrPlural("{1} file converted", "{1} files converted", converted), {std::to_string(converted)});
  const std::string removedText = Substitute(TrPlural("{1} removed", "{1} removed", removed), {std::to_string(removed)});
  if (report.outcome == RunOutcome::kCreated) {
    // The sentences with warnings take `warnings` as {4}, which moves the later arguments up by
    // one: the seconds are {7} here and {6} without warnings. Text and argument list must change
    // together.
    if (warningCount > 0) {
      return Substitute(Tr("{1}: no header found: updated from version {2} to {3} with {4}, {5}, {6}, {7} s"),
                        {code, std::to_string(report.versionBefore), std::to_string(report.versionAfter), warnings,
                         convertedText, removedText, SecondsText(seconds)});
    }
    return Substitute(Tr("{1}: no header found: updated from version {2} to {3}, {4}, {5}, {6} s"),
                      {code, std::to_string(report.versionBefore), std::to_string(report.versionAfter), convertedText,
                       removedText, SecondsText(seconds)});
  }
  if (warningCount > 0) {
    return Substitute(Tr("{1}: updated from version {2} to {3} with {4}, {5}, {6}, {7} s"),
                      {code, std::to_string(report.versionBefore), std::to_string(report.versionAfter), warnings,
                       convertedText, removedText, SecondsText(seconds)});
  }
  return Substitute(Tr("{1}: updated from version {2} to {3}, {4}, {5}, {6} s"),
                    {code, std::to_string(report.versionBefore), std::to_string(report.versionAfter), convertedText,
                     removedText, SecondsText(seconds)});
}

}  // namespace du
