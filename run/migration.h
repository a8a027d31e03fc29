// The driver: reads the dossier's data version, runs every stage whose threshold that
// version is below, in order, and stamps version 171.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/update_commit.h"
#include "plan/stage_plan.h"
#include "run/staged_change.h"
#include "run/update_warnings.h"
#include "conversions/dossier.h"

namespace du {
struct PlanStep;
struct StepScope;
}  // namespace du

namespace du {

inline constexpr std::string_view kProgramVersion = "17.1";

// "Mise à jour des fichiers vers les versions 17.1 ..." (UTF-8).
std::string ProgressText();

enum class RunOutcome {
  kAlreadyCurrent,  // the dossier was above 170: nothing was touched
  kUpdated,         // every stage ran and the header now says 171
  kCreated,         // there was no header (or an empty one): the folder became a new dossier
  kFinished,        // an interrupted update was finished from its commit journal
};

// What a run did to its dossier.
struct RunReport {
  RunOutcome outcome = RunOutcome::kAlreadyCurrent;
  std::int16_t versionBefore = 0;  // the data version read at start-up
  std::int16_t versionAfter = 0;   // the data version the header says at the end
  CommitCounts counts;             // the files the commit put in place and removed
  // What a person should know of this run (run/update_warnings.h): found by a run that
  // updated or created the dossier; none for one that was current or finished an
  // interrupted update.
  std::vector<FileNote> warnings{};
  // The folder held data files of the dossier beside its header (or in place of it) when the
  // run started: a run that found no header then converted them rather than made a new dossier.
  bool hadDataFiles = false;
};

// Called once the run holds the dossier's lock and knows it will change it, before anything
// changes: `versionBefore` is the version read at start-up. A throw ends the run unchanged.
using BeforeChange = std::function<void(std::int16_t versionBefore)>;

// The data version of a header record read from a header file of `headerLength` bytes: a
// header too short to hold one counts as version 0.
std::int16_t DataVersionOf(const HeaderBytes& header, std::uint64_t headerLength);

// The stages that run for a dossier of this data version: their thresholds, in order.
std::vector<std::int16_t> StagesToRun(std::int16_t dataVersion);

// How a run does its work, beyond the dossier itself.
struct RunSettings {
  // How many of the copies still pending at the commit may be made at once; one whatever it
  // says when the dossier's file system is not Capabilities().threadSafe.
  unsigned copyThreads = 1;
  // How those copies are made: CommitCopies::kLengthOnly for a dry run.
  CommitCopies commitCopies = CommitCopies::kWhole;
  // Told when each stage starts (its threshold), with the staged change the stages work
  // on, and once more after the last stage (threshold 0), before the commit.
  std::function<void(std::int16_t threshold, StagedChange& change)> onStage;
  // Told each step of the plan as it is about to run, with the exercise or trade dossier it
  // works on.
  std::function<void(const PlanStep& step, const StepScope& where)> onStep;
  // Who finds the run's warnings, made by the caller on the folder as the run finds it, and
  // asked by the caller once the run has ended or failed; it hears the stages' file events.
  // None: the run finds its warnings itself and puts them in its report.
  UpdateWarnings* warnings = nullptr;
  // Told where a backup can be taken: just before the commit journal is written, or before
  // an interrupted update is finished (see CommitWatch). None: nothing is told.
  CommitWatch* commitWatch = nullptr;
};

// Runs the update of the dossier whose `code` and `folder` are set. Every failure throws.
RunReport RunMigration(Dossier& dossier, const BeforeChange& beforeChange = {}, const RunSettings& settings = {});

// The threads worth giving the copies of the commit on this machine, on `fs`: one per core,
// at most four, and one when the files of `fs` may not be used from several threads at once.
unsigned CopyThreadsOfThisMachine(const FileSystem& fs);

}  // namespace du
