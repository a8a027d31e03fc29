#include "tests/check_prediction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "app/check_text.h"
#include "app/outcome_line.h"
#include "run/command_line.h"
#include "run/dossier_check.h"
#include "plan/stage_plan.h"
#include "tests/crash_scenarios.h"
#include "tests/fault_injection.h"

namespace du::test {
namespace {

// The regular files of a folder with their lengths; none when there is no such folder.
std::map<std::string, std::uint64_t> RegularFiles(const std::string& folder) {
  std::map<std::string, std::uint64_t> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(NativePath(folder), error)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    files[Utf8Of(entry.path().filename())] = entry.file_size();
  }
  return files;
}

// The names as the system stores them: Windows drops the spaces and dots that end a name
// (a trade-dossier code that ends with a space names such a file).
std::map<std::string, std::uint64_t> AsStored(const std::map<std::string, std::uint64_t>& files) {
#ifdef _WIN32
  std::map<std::string, std::uint64_t> stored;
  for (const auto& [name, length] : files) stored[name.substr(0, name.find_last_not_of(". ") + 1)] = length;
  return stored;
#else
  return files;
#endif
}

std::string Differences(const std::map<std::string, std::uint64_t>& predicted,
                        const std::map<std::string, std::uint64_t>& actual) {
  std::string text;
  for (const auto& [name, length] : predicted) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      text += "  predicted but missing: " + name + "\n";
    } else if (found->second != length) {
      text += "  " + name + ": predicted " + std::to_string(length) + " bytes, holds " + std::to_string(found->second) + "\n";
    }
  }
  for (const auto& [name, length] : actual) {
    if (!predicted.contains(name)) text += "  not predicted: " + name + "\n";
  }
  return text;
}

// Every step the check tells is a row of the plan that the dossier's version takes, told in
// that row's stage, and the stages come in order; a step without a name is work its stage does
// before its first row.
std::string StepsOffThePlan(const CheckReport& report) {
  if (!report.version) return "";
  const std::vector<const PlanStep*> rows = StepsFor(*report.version);
  std::string text;
  std::int16_t stage = 0;
  for (const CheckedStep& step : report.steps) {
    if (step.stage < stage) text += "  stage " + std::to_string(step.stage) + " told after stage " + std::to_string(stage) + "\n";
    stage = step.stage;
    if (step.name.empty()) continue;
    const std::string name = step.name.substr(0, step.name.find(", "));
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const PlanStep* r) { return r->name == name; });
    if (row == rows.end()) {
      text += "  step '" + step.name + "' is no row of the plan for version " + std::to_string(*report.version) + "\n";
    } else if ((*row)->stage != step.stage) {
      text += "  step '" + step.name + "' told in stage " + std::to_string(step.stage) + "\n";
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> RunWarningLines(const std::string& code, const CheckReport& report) {
  std::vector<CheckNote> fileNotes;
  for (const CheckNote& note : report.warnings) {
    if (!note.file.empty()) fileNotes.push_back(note);
  }
  std::vector<std::string> lines;
  for (const std::string& line : GroupedWarnings(fileNotes)) lines.push_back(code + ": warning: " + line);
  return lines;
}

std::vector<std::string> WarningLinesIn(const std::string& errorOutput, const std::string& code) {
  std::vector<std::string> lines;
  std::istringstream text(errorOutput);
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with(code + ": warning: ")) lines.push_back(line);
  }
  return lines;
}

RunResult ExpectCheckPredictsUpdate(const std::string& code, const std::string& base, const std::string& what) {
  DossierLocation location;
  try {
    location = ParseCommandLine(JoinArguments({code, base}));
  } catch (const std::exception&) {
    return RunUpdate(code, base);  // a command line refused before any dossier is named
  }
  SilentProgress progress;
  Dossier dossier(SystemFileSystem(), progress);
  dossier.code = location.code;
  dossier.folder = location.folder;
  const auto tree = SnapshotTree(base);
  const CheckReport report = CheckDossier(dossier);
  EXPECT_TRUE(SnapshotTree(base) == tree) << what << ": the check changed something";

  const RunResult run = RunUpdate(code, base);
  EXPECT_EQ(run.exitStatus == 1, report.GetOutcome() == CheckReport::Outcome::kBlocked)
      << what << ": the update ended with " << run.exitStatus << "\n" << run.errorOutput << CheckReportText(report, true);
  EXPECT_EQ(Differences(AsStored(report.after), RegularFiles(location.folder)), "") << what;
  EXPECT_EQ(StepsOffThePlan(report), "") << what;
  // A run that updated or created the dossier tells the warnings the check gave, in the same
  // order; one that was current or finished an interrupted update tells none.
  const bool ranItsStages = run.exitStatus == 0 && (run.output.starts_with(location.code + ": updated from") ||
                                                    run.output.starts_with(location.code + ": no header found"));
  EXPECT_EQ(WarningLinesIn(run.errorOutput, location.code),
            ranItsStages ? RunWarningLines(location.code, report) : std::vector<std::string>{})
      << what << "\n" << run.output;
  return run;
}

void CrashDuringCommit(const std::string& base) {
  // Where the commit puts its first file in place, counted on a copy of the dossier.
  std::int64_t firstRename = 0;
  {
    TempFolder copy;
    CopyFolder(base, copy.Path());
    FaultInjectingFileSystem counting;
    RunInProcess(counting, copy.Path());
    bool committing = false;
    for (std::size_t i = 0; i < counting.Log().size() && firstRename == 0; ++i) {
      committing = committing || counting.Log()[i].kind == "sync-all";
      if (committing && counting.Log()[i].kind == "rename") firstRename = static_cast<std::int64_t>(i) + 1;
    }
  }
  ASSERT_GT(firstRename, 0);
  FaultInjectingFileSystem crashing;
  crashing.InjectAt(firstRename + 1, Fault::kCrash);
  EXPECT_THROW(RunInProcess(crashing, base), SimulatedCrash);
}

}  // namespace du::test
