#include "run/dossier_check.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "run/migration.h"
#include "run/update_commit.h"
#include "plan/stage_plan.h"
#include "conversions/catalogue.h"
#include "run/copy_scheduler.h"
#include "run/dossier_names.h"
#include "run/dry_run_file_system.h"
#include "base/errors.h"
#include "run/overlay_file_system.h"
#include "records/published_file.h"
#include "layouts/shared_records.h"
#include "base/windows1252.h"

namespace du {
namespace {

// The names of the dossier's data files, by the naming module's grammar with the dossier's
// own trade-dossier codes: which stem a name is, and so its record length.
class DossierNames {
 public:
  DossierNames(std::string code, std::vector<std::string> tradeCodes)
      : code_(std::move(code)), tradeCodes_(std::move(tradeCodes)) {}

  std::size_t RecordLengthOf(const std::string& name) const {
    const FileStem* file = DataFileStem(name, code_, tradeCodes_);
    return file == nullptr ? 0 : file->recordLength;
  }

  // The four files every version holds and opens from several places: the header, the
  // exercises, the trade dossiers and the trade dossiers' settings.
  bool IsShared(const std::string& name) const {
    const FileStem* file = DataFileStem(name, code_, tradeCodes_);
    return file != nullptr && (file->stem == stem::S_VRN_NM.stem || file->stem == stem::S_VRN_EX.stem ||
                               file->stem == stem::C983_DOS.stem || file->stem == stem::C201_CDM.stem);
  }

  bool IsLeftover(const std::string& name) const { return IsUpdateFileName(name, code_); }

 private:
  std::string code_;
  std::vector<std::string> tradeCodes_;
};

// The regular files of the folder beneath, with their lengths; nothing when there is no folder.
std::optional<std::map<std::string, std::uint64_t>> FilesOf(FileSystem& fs, const std::string& folder) {
  std::vector<std::string> names;
  try {
    names = fs.ListFolder(folder);
  } catch (const FileError&) {
    return std::nullopt;
  }
  std::map<std::string, std::uint64_t> files;
  for (const std::string& name : names) {
    try {
      files[name] = fs.Open(folder + name, OpenMode::kRead)->Length();
    } catch (const FileError&) {
      // Not a file that can be read (a folder, a socket...): the warnings name it.
    }
  }
  return files;
}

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
    if (copies_ != nullptr) events_.push_back(event);
  }

  // A stage starts (threshold > 0) or the last one has ended (0).
  void StageStarts(std::int16_t threshold, CopyScheduler& copies) {
    EndStep();
    copies_ = threshold > 0 ? &copies : nullptr;
    stage_ = threshold;
    stepName_.clear();
    if (threshold > 0) startedStages.push_back(threshold);
  }

  // A step of the plan starts, for the whole dossier, an exercise or a trade dossier.
  void StepStarts(const PlanStep& row, const StepScope& where) {
    EndStep();
    stepName_ = std::string(row.name);
    if (where.scope == Scope::kExercise) stepName_ += ", exercise " + std::to_string(where.exercise);
    if (where.scope == Scope::kTradeDossier) stepName_ += ", trade dossier " + TradeDossierSuffix(where.tradeDossier);
  }

  // Ends the step that is open, if any.
  void EndStep();
  // The run has ended, or failed: its scheduler is gone.
  void RunEnded() {
    copies_ = nullptr;
    EndStep();
  }

  std::vector<std::int16_t> startedStages;
  std::set<std::string> written;  // names the update wrote, created or rewrote
  std::vector<CheckNote> keptBeside;

 private:
  std::optional<std::uint64_t> Known(const std::string& name) const {
    if (const auto known = known_.find(name); known != known_.end()) return known->second;
    if (const auto file = before_.find(name); file != before_.end()) return file->second;
    return std::nullopt;
  }

  CheckReport& report_;
  const DossierNames& names_;
  const std::map<std::string, std::uint64_t>& before_;
  CopyScheduler* copies_ = nullptr;
  std::int16_t stage_ = 0;
  std::string stepName_;
  std::vector<FileEvent> events_;  // told since the step started
  std::map<std::string, std::optional<std::uint64_t>> known_;  // lengths as the last step left them
};

void StepWatch::EndStep() {
  std::vector<FileEvent> events;
  events.swap(events_);
  if (copies_ == nullptr) return;

  std::map<std::string, FileEventKind> byName;
  for (const FileEvent& event : events) {
    const auto [named, added] = byName.try_emplace(event.file, event.kind);
    if (!added && Weight(event.kind) > Weight(named->second)) named->second = event.kind;
    // An old file of the folder as it was, never one the run made itself.
    if (event.kind == FileEventKind::kKept && before_.contains(event.from)) {
      keptBeside.push_back({event.from, "stays as it is, not converted: '" + event.file + "' already holds " +
                                            std::to_string(event.records) + " records"});
    }
  }

  CheckedStep step{stage_, stepName_, {}};
  for (const auto& [name, kind] : byName) {
    const std::optional<std::uint64_t> before = Known(name);
    const std::optional<std::uint64_t> after = copies_->LengthOf(report_.folder + name);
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

// The warnings that the folder as it is and the dry run's result give.
void AddWarnings(CheckReport& report, FileSystem& fs, const DossierNames& names,
                 const std::map<std::string, std::uint64_t>& before, const StepWatch& watch,
                 const std::string& journalName) {
  std::vector<CheckNote>& warnings = report.warnings;
  const bool blocked = !report.blockers.empty();

  // Entries that are not plain files: the update never follows or reads them.
  std::vector<std::string> entries;
  try {
    entries = fs.ListFolder(report.folder);
  } catch (const FileError&) {
    // No folder: the blockers say so.
  }
  for (const std::string& name : entries) {
    const auto status = fs.Status(report.folder + name);
    if (!status) continue;
    if (status->kind == FileStatus::Kind::kSymbolicLink) {
      warnings.push_back({name, "is a symbolic link"});
    } else if (status->kind != FileStatus::Kind::kRegular) {
      warnings.push_back({name, "is not a regular file"});
    }
  }

  for (const auto& [name, length] : before) {
    const std::size_t recordLength = names.RecordLengthOf(name);
    if (name == journalName) {
      if (!blocked) warnings.push_back({name, "the commit journal of an interrupted update: the update finishes that update"});
    } else if (names.IsLeftover(name)) {
      warnings.push_back({name, report.after.contains(name) ? "left by an interrupted update; it stays"
                                                            : "left by an interrupted update; the update removes it"});
    } else if (recordLength == 0) {
      warnings.push_back({name, "is not a file of the dossier that the update knows; it stays as it is"});
    } else if (length % recordLength != 0 && !report.after.contains(name) && !blocked) {
      warnings.push_back({name, "ends with " + std::to_string(length % recordLength) + " bytes that are not a whole record of " +
                                    std::to_string(recordLength) + " bytes; the update drops them"});
    }
  }
  warnings.insert(warnings.end(), watch.keptBeside.begin(), watch.keptBeside.end());

  if (report.spaceAvailable && report.spaceNeeded > *report.spaceAvailable) {
    warnings.push_back({"", "the update needs " + std::to_string(report.spaceNeeded) +
                                " bytes of free space for its new files, and the disk of the dossier has " +
                                std::to_string(*report.spaceAvailable)});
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

CheckReport CheckDossier(const Dossier& dossier) {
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
  const std::map<std::string, std::uint64_t> before = FilesOf(fs, dossier.folder).value_or(std::map<std::string, std::uint64_t>{});

  const std::string headerName = std::string(stem::S_VRN_NM.stem) + dossier.code;
  const std::string journalName = headerName + std::string(kCommitJournalSuffix);
  std::vector<std::string> tradeCodes;
  const std::vector<std::string> rawCodes = ReadTradeDossierCodes(fs, dossier.folder + std::string(stem::C983_DOS.stem) + dossier.code);
  for (const std::string& code : rawCodes) tradeCodes.push_back(Windows1252ToUtf8(code));
  const DossierNames names(dossier.code, tradeCodes);

  if (const auto header = before.find(headerName); header != before.end()) {
    HeaderBytes bytes{};
    fs.Open(dossier.folder + headerName, OpenMode::kRead)->ReadAt(0, bytes);
    report.version = DataVersionOf(bytes, header->second);
  } else if (Exists(fs, dossier.folder)) {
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
    settings.onStage = [&watch](std::int16_t threshold, CopyScheduler& copies) { watch.StageStarts(threshold, copies); };
    settings.onStep = [&watch](const PlanStep& row, const StepScope& where) { watch.StepStarts(row, where); };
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
    for (const auto& [name, length] : report.after) {
      const auto old = before.find(name);
      if (old == before.end() || old->second != length || watch.written.contains(name)) report.spaceNeeded += length;
    }
    std::error_code error;
    const auto space = std::filesystem::space(dossier.folder, error);
    if (!error) report.spaceAvailable = space.available;

    AddWarnings(report, fs, names, before, watch, journalName);
  }

  // Two trade dossiers of one code share their files: each conversion of them runs twice.
  std::map<std::string, std::vector<std::size_t>> recordsByCode;
  for (std::size_t i = 0; i < rawCodes.size(); ++i) recordsByCode[rawCodes[i]].push_back(i + 1);
  for (const auto& [code, records] : recordsByCode) {
    if (records.size() < 2) continue;
    std::string list;
    for (const std::size_t record : records) list += (list.empty() ? "" : ", ") + std::to_string(record);
    report.warnings.push_back({std::string(stem::C983_DOS.stem) + dossier.code,
                               "records " + list + " hold the same trade-dossier code '" + Windows1252ToUtf8(code) +
                                   "': they share their files, which the update converts once for each"});
  }
  return report;
}

}  // namespace du
