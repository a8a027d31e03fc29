#include "run/dossier_check.h"

#include <algorithm>
#include <set>

#include "run/migration.h"
#include "run/update_commit.h"
#include "plan/stage_plan.h"
#include "conversions/catalogue.h"
#include "run/staged_change.h"
#include "run/dossier_names.h"
#include "run/dry_run_file_system.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/size_text.h"
#include "records/folder_copying.h"
#include "run/shadow_files.h"
#include "records/published_file.h"
#include "layouts/shared_records.h"
#include "run/update_warnings.h"

namespace du {
namespace {

// What a report says of a file that a step used in one way or more: the strongest of them.
int Weight(FileEventKind kind) {
  switch (kind) {
    case FileEventKind::kRead: return 0;
    case FileEventKind::kKept: return 1;
    case FileEventKind::kCreatedEmpty: return 2;
    case FileEventKind::kRewritten: return 3;
    case FileEventKind::kConverted: return 4;
    case FileEventKind::kRemoved: return 5;
  }
  return 0;
}

bool Changes(FileEventKind kind) {
  return kind == FileEventKind::kConverted || kind == FileEventKind::kCreatedEmpty || kind == FileEventKind::kRewritten;
}

std::string ActionText(FileEventKind kind) {
  switch (kind) {
    case FileEventKind::kConverted: return "converted";
    case FileEventKind::kKept: return "kept: it already holds records";
    case FileEventKind::kCreatedEmpty: return "created empty";
    case FileEventKind::kRemoved: return "removed";
    case FileEventKind::kRewritten: return "rewritten";
    case FileEventKind::kRead: return "read";
  }
  return "read";
}

// Hears a dry run of the update: splits what its steps tell into the steps of its plan (a
// step ends where the next one, or a stage, starts) and notes what each step does to which
// file, with the lengths the run gives the file before and after.
class StepWatch final : public Progress, public StepListener {
 public:
  StepWatch(CheckReport& report, const DossierNames& names, const std::map<std::string, std::uint64_t>& before)
      : report_(report), names_(names), before_(before) {}

  void ShowText(std::string_view) override {}
  void SetBusy(bool) override {}
  void BetweenFiles() override {}

  // Events of the start-up and the commit belong to no step of a stage.
  void FileChanged(const FileEvent& event) override {
    if (change_ != nullptr) events_.push_back(event);
  }

  // A stage starts (threshold > 0) or the last one has ended (0).
  void StageStarts(std::int16_t threshold, StagedChange& change) {
    EndStep();
    change_ = threshold > 0 ? &change : nullptr;
    stage_ = threshold;
    stepName_.clear();
    shownStepName_.clear();
    if (threshold > 0) startedStages.push_back(threshold);
  }

  // A step of the plan starts, for the whole dossier, an exercise or a trade dossier.
  void StepStarts(const PlanStep& row, const StepScope& where) {
    EndStep();
    stepName_ = std::string(row.name);
    const std::string shownRow = Tr(std::string(row.name).c_str());
    shownStepName_ = shownRow;
    if (where.scope == Scope::kExercise) {
      stepName_ += ", exercise " + std::to_string(where.exercise);
      shownStepName_ = Substitute(Tr("{1}, exercise {2}"), {shownRow, std::to_string(where.exercise)});
    }
    if (where.scope == Scope::kTradeDossier) {
      stepName_ += ", trade dossier " + TradeDossierSuffix(where.tradeDossier);
      shownStepName_ = Substitute(Tr("{1}, trade dossier {2}"), {shownRow, TradeDossierSuffix(where.tradeDossier)});
    }
  }

  // Ends the step that is open, if any.
  void EndStep();
  // The run has ended, or failed: its scheduler is gone.
  void RunEnded() {
    change_ = nullptr;
    EndStep();
  }

  std::vector<std::int16_t> startedStages;
  std::set<std::string> written;  // names the update wrote, created or rewrote

 private:
  std::optional<std::uint64_t> Known(const std::string& name) const {
    if (const auto known = known_.find(name); known != known_.end()) return known->second;
    if (const auto file = before_.find(name); file != before_.end()) return file->second;
    return std::nullopt;
  }

  CheckReport& report_;
  const DossierNames& names_;
  const std::map<std::string, std::uint64_t>& before_;
  StagedChange* change_ = nullptr;
  std::int16_t stage_ = 0;
  std::string stepName_;
  std::string shownStepName_;
  std::vector<FileEvent> events_;  // told since the step started
  std::map<std::string, std::optional<std::uint64_t>> known_;  // lengths as the last step left them
};

void StepWatch::EndStep() {
  std::vector<FileEvent> events;
  events.swap(events_);
  if (change_ == nullptr) return;

  std::map<std::string, FileEventKind> byName;
  for (const FileEvent& event : events) {
    const auto [named, added] = byName.try_emplace(event.file, event.kind);
    if (!added && Weight(event.kind) > Weight(named->second)) named->second = event.kind;
  }

  CheckedStep step{stage_, stepName_, shownStepName_, {}};
  for (const auto& [name, kind] : byName) {
    const std::optional<std::uint64_t> before = Known(name);
    const std::optional<std::uint64_t> after = change_->LengthOf(report_.folder + name);
    known_[name] = after;
    if (!before && !after) continue;  // made and removed again within the step, or never there
    if (Changes(kind)) written.insert(name);
    // The header, exercises and trade dossiers are read by every walk over them: a step
    // lists them only when it changes them.
    if (!Changes(kind) && names_.IsShared(name)) continue;
    step.files.push_back({name, before, after, names_.RecordLengthOf(name), kind, ActionText(kind)});
  }
  if (!step.files.empty()) report_.steps.push_back(std::move(step));
}

// Whether the folder lists an entry of that name, of any kind. (A name no run would work on,
// such as one of a code that leaves the folder, is never looked up.)
bool HoldsEntry(FileSystem& fs, const std::string& folder, const std::string& name) {
  try {
    const std::vector<std::string> names = fs.ListFolder(folder);
    return std::find(names.begin(), names.end(), name) != names.end();
  } catch (const FileError&) {
    return false;
  }
}

}  // namespace

CheckReport::Outcome CheckReport::GetOutcome() const {
  if (!blockers.empty()) return Outcome::kBlocked;
  return warnings.empty() ? Outcome::kOk : Outcome::kWarnings;
}

int CheckReport::ExitStatus() const {
  switch (GetOutcome()) {
    case Outcome::kOk: return 0;
    case Outcome::kWarnings: return 2;
    case Outcome::kBlocked: return 1;
  }
  return 1;
}

double EstimatedSeconds(std::uint64_t bytesRead, std::uint64_t bytesWritten, std::size_t files, const WriteSpeed& speed) {
  // A start; each file's opens, statuses, creation, renaming and removal, which cost several
  // times the making of a small file; the bytes, read from the page cache at about twice
  // the speed of writing them out; the commit's handful of flushes.
  constexpr double kStart = 0.002;
  constexpr double kFileWork = 6;
  constexpr double kReadFaster = 2;
  constexpr double kFlushes = 7;
  const double bytes = static_cast<double>(bytesWritten) + static_cast<double>(bytesRead) / kReadFaster;
  return kStart + static_cast<double>(files) * kFileWork * speed.secondsPerFile + bytes / speed.bytesPerSecond +
         kFlushes * speed.secondsPerFlush;
}

CheckReport CheckDossier(const Dossier& dossier, const BackupTarget* backup, const WriteSpeed* speed) {
  // The dossier is read through its folder's handle, as the update reads it. A folder that
  // cannot be opened is read by its path: the dry run then meets what the update would meet.
  std::unique_ptr<FileSystem> folder;
  try {
    folder = dossier.fs.OpenFolder(dossier.folder);
  } catch (const FileError&) {
  }
  FileSystem& fs = folder ? *folder : dossier.fs;
  CheckReport report;
  report.folder = dossier.folder;
  // The folder as the update finds it, and what the update's warnings are found from.
  UpdateWarnings warnings(fs, dossier.folder, dossier.code);
  const std::map<std::string, std::uint64_t>& before = warnings.FilesBefore();

  const std::string headerName = std::string(stem::S_VRN_NM.stem) + dossier.code;
  const std::string journalName = headerName + std::string(kCommitJournalSuffix);
  const DossierNames& names = warnings.Names();

  if (const auto header = before.find(headerName); header != before.end()) {
    HeaderBytes bytes{};
    fs.Open(dossier.folder + headerName, OpenMode::kRead)->ReadAt(0, bytes);
    report.version = DataVersionOf(bytes, header->second);
  } else if (Exists(fs, dossier.folder) && !HoldsEntry(fs, dossier.folder, headerName)) {
    // No header: the update reads the dossier as version 0. A header's name that holds a link,
    // a folder or a FIFO is no missing header: its version is not read, and the warnings name
    // what it is.
    report.version = 0;
  }

  DryRunFileSystem dry(fs);
  {
    StepWatch watch(report, names, before);
    Dossier dryRun(dry, watch);
    dryRun.listener = &watch;
    dryRun.code = dossier.code;
    dryRun.folder = dossier.folder;
    RunSettings settings;
    settings.commitCopies = CommitCopies::kLengthOnly;
    settings.onStage = [&watch](std::int16_t threshold, StagedChange& change) { watch.StageStarts(threshold, change); };
    settings.onStep = [&watch](const PlanStep& row, const StepScope& where) { watch.StepStarts(row, where); };
    settings.warnings = &warnings;
    bool finished = false;
    try {
      RunMigration(dryRun, {}, settings);
      finished = true;
    } catch (const DossierError& error) {
      std::string file = error.File();
      if (file.starts_with(dossier.folder)) file = file.substr(dossier.folder.size());
      report.blockers.push_back({file, error.what()});
    } catch (const std::exception& error) {
      report.blockers.push_back({"", error.what()});
    }
    watch.RunEnded();
    if (finished) {
      report.stages = watch.startedStages;
    } else if (report.version && *report.version <= kLastOldVersion && !before.contains(journalName)) {
      report.stages = StagesToRun(*report.version);
    }

    // What the folder holds once the update has ended, as it would end.
    report.after = FilesOf(dry, dossier.folder).value_or(std::map<std::string, std::uint64_t>{});
    // The most the run's own files take at once, in whole blocks: what must be free.
    report.spaceNeeded = dry.PeakSpace() + SpaceMargin(report.after.size());
    // The free space of the dossier's disk, where its file system tells it (the system's, by
    // the folder's handle; memory, what a test set); a folder it cannot read leaves it unknown.
    if (auto* const copying = dynamic_cast<FolderCopying*>(&dossier.fs)) {
      try {
        report.spaceAvailable = copying->FreeSpace(dossier.folder);
      } catch (const FileError&) {
      }
    }

    // The update's own warnings, as it tells them once it has run, and what only a check
    // can tell beforehand.
    report.warnings = warnings.Found(report.after, !finished);
    // Too little space is known for certain beforehand: the update would refuse, as it does
    // before its commit writes anything.
    if (finished && report.spaceAvailable && report.spaceNeeded > *report.spaceAvailable) {
      report.blockers.push_back(
          {"", TooLittleSpaceMessage(dossier.folder, report.spaceNeeded, *report.spaceAvailable)});
    }
    // What the update reads and writes: every file a step works on, read whole as it was,
    // and every file it makes, written whole.
    if (finished) {
      std::set<std::string> touched;
      std::set<std::string> written;
      for (const CheckedStep& step : report.steps) {
        for (const CheckedFile& file : step.files) {
          if (file.kind == FileEventKind::kConverted || file.kind == FileEventKind::kRewritten ||
              file.kind == FileEventKind::kCreatedEmpty) {
            written.insert(file.name);
          }
          // Only the dossier's files before and after count: a file the run makes and deletes
          // again on its way stays in memory.
          if (!before.contains(file.name) && !report.after.contains(file.name)) continue;
          if (!touched.insert(file.name).second) continue;
          if (const auto found = before.find(file.name); found != before.end()) report.bytesRead += found->second;
        }
      }
      for (const std::string& name : written) {
        if (const auto after = report.after.find(name); after != report.after.end()) report.bytesWritten += after->second;
      }
      report.filesTouched = touched.size();
      // Each file it writes is a new one, and so are those of its commit: where the file
      // system counts its files, it must be able to make them all.
      if (auto* const copying = dynamic_cast<FolderCopying*>(&dossier.fs)) {
        std::uint64_t made = kCommitFiles;
        for (const std::string& name : written) {
          if (report.after.contains(name)) ++made;
        }
        const std::optional<std::uint64_t> freeNames = copying->FreeFileNames(dossier.folder);
        if (freeNames && made > *freeNames) {
          report.blockers.push_back({"", TooFewFileNamesMessage(dossier.folder, made, *freeNames)});
        }
      }
      if (speed != nullptr) {
        report.secondsEstimate = EstimatedSeconds(report.bytesRead, report.bytesWritten, report.filesTouched, *speed);
      }
    }
    // The backup, taken just before the commit: the files the commit replaces or removes are
    // linked where the backup folder shares the dossier's file system, the others copied.
    if (finished && backup != nullptr) {
      std::set<std::string> leaving;
      for (const CheckedStep& step : report.steps) {
        for (const CheckedFile& file : step.files) {
          const bool replaced = file.kind == FileEventKind::kRemoved || file.kind == FileEventKind::kRewritten ||
                                file.kind == FileEventKind::kConverted;
          if (replaced && before.contains(file.name)) leaving.insert(file.name);
        }
      }
      const std::optional<FileStatus> folderStatus = fs.Status(dossier.folder);
      const bool links = folderStatus && folderStatus->device == backup->facts.device;
      std::vector<std::uint64_t> copied;
      for (const auto& [name, length] : before) {
        if (!links || !leaving.contains(name)) copied.push_back(length);
      }
      const std::uint64_t needed = BackupCopySpace(copied, before.size());
      report.backupNeeded = needed;
      if (needed > backup->facts.free) {
        report.blockers.push_back(
            {"", NoBackupMessage(dossier.folder, WithFinalSeparator(backup->folder),
                                 Substitute(Tr("it needs {1} bytes and {2} bytes are free"),
                                            {std::to_string(needed), std::to_string(backup->facts.free)}))});
      }
    }
  }
  return report;
}

}  // namespace du
