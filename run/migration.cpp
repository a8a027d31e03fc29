#include "run/migration.h"
#include "base/processors.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <thread>

#include "run/update_commit.h"
#include "run/live_writers.h"
#include "run/dossier_lock.h"
#include "plan/stage_plan.h"
#include "conversions/catalogue.h"
#include "run/staged_change.h"
#include "conversions/data_files.h"
#include "run/damaged_header.h"
#include "run/dossier_names.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/windows1252.h"

namespace du {
namespace {

// Every trade-dossier code becomes part of file names: refuse the run before anything is
// converted when one of them could leave the dossier folder. The file is only read here (a
// missing one holds no code); the stages create it when it is missing.
void CheckTradeDossierCodes(Dossier& dossier) {
  const std::string path = FileName(dossier, stem::C983_DOS);
  if (!Exists(dossier.fs, path)) return;
  const std::unique_ptr<File> tradeDossiers = dossier.fs.Open(path, OpenMode::kRead);
  const std::int16_t count = CheckCount16(static_cast<std::int64_t>(tradeDossiers->Length() / TradeDossierRecord::kLength), path);
  TradeDossierBytes record{};
  for (std::int64_t i = 1; i <= count; ++i) {
    tradeDossiers->ReadAt(static_cast<std::uint64_t>(i - 1) * TradeDossierRecord::kLength, record);
    const std::string code = GetText(record, TradeDossierRecord::TradeDossierCode);
    if (!IsSafeCode(code)) CheckSafeCode(code, Substitute(Tr("trade-dossier code of record {1} of '{2}'"), {std::to_string(i), path}));
  }
}

// Passes each file event of the stages to the warnings and to the dossier's own listener.
class WarningsAndListener final : public StepListener {
 public:
  WarningsAndListener(UpdateWarnings& warnings, StepListener* listener) : warnings_(warnings), listener_(listener) {}
  void FileChanged(const FileEvent& event) override {
    warnings_.FileChanged(event);
    if (listener_ != nullptr) listener_->FileChanged(event);
  }

 private:
  UpdateWarnings& warnings_;
  StepListener* listener_;
};

}  // namespace

std::string ProgressText() {
  return "Mise \xC3\xA0 jour des fichiers vers les versions " + std::string(kProgramVersion) + " ...";
}

unsigned CopyThreadsOfThisMachine(const FileSystem& fs) {
  return fs.Capabilities().threadSafe ? std::clamp(ProcessorsOfThisProcess(), 1U, 4U) : 1U;
}

std::int16_t DataVersionOf(const HeaderBytes& header, std::uint64_t headerLength) {
  return HoldsDataVersion(headerLength) ? GetI16(header, HeaderRecord::DataVersion) : std::int16_t{0};
}

std::vector<std::int16_t> StagesToRun(std::int16_t dataVersion) {
  std::vector<std::int16_t> thresholds;
  for (const std::int16_t threshold : StageThresholds()) {
    if (dataVersion < threshold) thresholds.push_back(threshold);
  }
  return thresholds;
}

namespace {

// Passes everything on to the run's watch (when there is one); makes sure, just before the
// commit journal is written or an interrupted update's is applied, that no other program
// asked to write a file of the dossier meanwhile; and tells whether an interrupted update's
// journal was found to be the dossier's.
class RunWatch final : public CommitWatch {
 public:
  RunWatch(CommitWatch* inner, WritersKeptAway& writers) : inner_(inner), writers_(writers) {}
  std::optional<JournalBackup> BeforeJournal(const std::set<std::string>& leaving, const std::set<std::string>& runFiles) override {
    std::optional<JournalBackup> backup = inner_ != nullptr ? inner_->BeforeJournal(leaving, runFiles) : std::nullopt;
    writers_.CheckNoneCame();
    writers_.LetGoWhereRenamesNeedIt();
    return backup;
  }
  void JournalWritten() override {
    if (inner_ != nullptr) inner_->JournalWritten();
  }
  void BeforeFinishing(const std::optional<JournalBackup>& made) override {
    accepted_ = true;
    writers_.CheckNoneCame();
    if (inner_ != nullptr) inner_->BeforeFinishing(made);
    writers_.LetGoWhereRenamesNeedIt();
  }
  bool Accepted() const { return accepted_; }

 private:
  CommitWatch* inner_;
  WritersKeptAway& writers_;
  bool accepted_ = false;
};

// A folder in which this user may not create, rename or remove names: refused before
// anything is done, as the check foretells, with what would help.
void RefuseFolderThatCannotChange(Dossier& dossier) {
  const FolderAccess access = dossier.fs.AccessToNames(dossier.folder);
  if (access.denied.empty()) return;
  const char* pattern =
      access.privileged
          ? TrLater("cannot update the dossier '{1}': no file can be created, renamed or removed in its folder ({2}); the "
                    "dossier was not changed")
      : access.ownerElse.empty()
          ? TrLater("cannot update the dossier '{1}': this user may not create, rename or remove files in its folder ({2}); "
                    "give its owner write permission on the folder, or run the update as root; the dossier was not changed")
          : TrLater("cannot update the dossier '{1}': this user may not create, rename or remove files in its folder ({2}); "
                    "the folder belongs to {3}: run the update as that user, or as root; the dossier was not changed");
  throw DossierError(Substitute(Tr(pattern), {dossier.folder, access.denied, access.ownerElse}), dossier.folder);
}

}  // namespace

RunReport RunMigration(Dossier& dossier, const BeforeChange& beforeChange, const RunSettings& settings) {
  CheckSafeCode(dossier.code, Tr("dossier code"));

  // The header stays open, and locked, until the end: one run at a time per dossier. Once
  // stamped, the new header is locked as well, until the end.
  const bool hadHeader = Exists(dossier.fs, FileName(dossier, stem::S_VRN_NM));
  if (!hadHeader) RefuseFolderThatCannotChange(dossier);
  RecordFile header = OpenLockedHeader(dossier);
  std::optional<CreatedHeader> created;
  if (!hadHeader) created.emplace(dossier, header.Raw().Status());
  std::unique_ptr<File> stampedHeader;
  const std::uint64_t headerLength = header.Raw().Length();
  header.Read(1, dossier.header);
  dossier.dataVersion = DataVersionOf(dossier.header, headerLength);
  RunReport report;
  report.versionBefore = dossier.dataVersion;
  report.versionAfter = kFinalVersion;

  // A run that stopped while its changes were being made the dossier's files is finished
  // first, whatever the header says by now.
  const bool interrupted = Exists(dossier.fs, CommitJournalPath(dossier));
  if (!interrupted && dossier.dataVersion > kLastOldVersion) {
    if (created) created->Keep();
    report.outcome = RunOutcome::kAlreadyCurrent;
    report.versionAfter = dossier.dataVersion;
    return report;
  }
  if (hadHeader) RefuseFolderThatCannotChange(dossier);
  // No other program writes the dossier's files from here to the end of the run.
  WritersKeptAway writers(dossier, created ? nullptr : &header.Raw());
  RunWatch watch(settings.commitWatch, writers);
  if (!interrupted) RefuseDamagedHeader(dossier, headerLength, dossier.dataVersion);
  if (beforeChange) beforeChange(dossier.dataVersion);
  // Told when the journal is found to be this dossier's: until then, a refusal changes nothing.
  std::optional<CommitCounts> finished;
  try {
    finished = FinishInterruptedUpdate(dossier, header, stampedHeader, &watch);
  } catch (...) {
    if (interrupted && !watch.Accepted() && created) created->JournalRefused();
    throw;
  }
  if (finished) {
    if (created) created->Keep();
    report.outcome = RunOutcome::kFinished;
    report.counts = *finished;
    writers.CheckNoneCameDuringTheCommit();
    report.warnings = writers.Notes();
    return report;
  }

  CheckTradeDossierCodes(dossier);
  // The folder as this run finds it, before its leftovers go: what its warnings are found from.
  std::optional<UpdateWarnings> ownWarnings;
  UpdateWarnings& warnings =
      settings.warnings != nullptr ? *settings.warnings : ownWarnings.emplace(dossier.fs, dossier.folder, dossier.code);
  // Nothing of the dossier changed before an interrupted run's commit: what it left besides
  // the original files goes, and this run starts from the same files as that one did.
  RemoveLeftoversOfInterruptedRun(dossier.fs, dossier.folder, dossier.code);

  // The stages change nothing on disk: their files wait beside the dossier's own until every
  // stage has run, and then take their places all at once.
  // A stage that fails leaves nothing of the run's behind: its files go again once every one
  // of them is closed, as the commit's own failure before its journal removes them.
  try {
    CommitJournal journal = StartCommitJournal(dossier);
    WarningsAndListener listener(warnings, dossier.listener);
    StagedChange change(dossier.fs, dossier.folder, settings.copyThreads, settings.commitCopies, &listener, {},
                        &writers.HeldFiles());
    StagedDossier staged(dossier, change, dossier.progress);
    PlanWatch planWatch;
    if (settings.onStage) planWatch.stageStarts = [&](std::int16_t stage) { settings.onStage(stage, change); };
    planWatch.rowStarts = settings.onStep;
    RunPlan(staged, planWatch);
    if (settings.onStage) settings.onStage(0, change);
    report.counts = CommitUpdate(dossier, change, std::move(journal), header, stampedHeader, &watch);
  } catch (...) {
    try {
      if (!Exists(dossier.fs, CommitJournalPath(dossier))) RemoveLeftoversOfInterruptedRun(dossier.fs, dossier.folder, dossier.code);
    } catch (...) {
      // The failure that ended the run is what counts; the next run removes them.
    }
    throw;
  }
  if (created) created->Keep();
  // A folder without a header (or with an empty one) held no dossier: it is a new one now.
  report.outcome = hadHeader && headerLength > 0 ? RunOutcome::kUpdated : RunOutcome::kCreated;
  const std::string headerName = FileName(dossier, stem::S_VRN_NM).substr(dossier.folder.size());
  for (const auto& [name, length] : warnings.FilesBefore()) {
    if (name != headerName && warnings.Names().RecordLengthOf(name) > 0) report.hadDataFiles = true;
  }
  if (ownWarnings) {
    report.warnings = ownWarnings->FoundAfter(dossier.fs, dossier.folder);
  }
  writers.CheckNoneCameDuringTheCommit();
  const std::vector<FileNote> kept = writers.Notes();
  report.warnings.insert(report.warnings.end(), kept.begin(), kept.end());
  return report;
}

}  // namespace du
