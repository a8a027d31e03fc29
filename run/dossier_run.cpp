#include "run/dossier_run.h"
#include "base/processors.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "records/folder_view.h"
#include "run/backup.h"
#include "run/early_digests.h"
#include "run/restore.h"
#include "run/update_commit.h"
#include "conversions/catalogue.h"

namespace du {
namespace {

// The run's backup (--backup), taken where the run knows which files its commit replaces or
// removes: those are linked into it, the others copied. Until the commit journal is written
// the linked files are still the dossier's own, so the backup waits under its work folder's
// name, and goes again when the run ends before that journal.
class BackupAtCommit final : public CommitWatch {
 public:
  BackupAtCommit(FileSystem& folder, const DossierRunOptions& options, const Dossier& dossier, DossierRun& run)
      : folder_(folder), options_(options), dossier_(dossier), run_(run) {}

  // Starts reading the checksums of the dossier's files beside the conversions, where the run
  // copies on several threads and a file held open for reading is in no rename's way: on the
  // processors the copies leave free, as many as they take at most, and one at least.
  void StartEarlyDigests() {
    const FileSystemCapabilities can = folder_.Capabilities();
    const unsigned copying = options_.copyThreads;
    if (copying < 2 || !can.threadSafe || !can.renameReplacesOpenFiles) return;
    // A run that finishes an interrupted update (or refuses its journal) backs up nothing new.
    if (Exists(folder_, CommitJournalPath(dossier_))) return;
    const unsigned processors = ProcessorsOfThisProcess();
    const unsigned spare = processors > copying ? processors - copying : 0;
    early_ = std::make_unique<EarlyDigests>(folder_, dossier_.folder, folder_.ListFolder(dossier_.folder),
                                            std::clamp(spare, 1U, copying));
  }

  std::optional<JournalBackup> BeforeJournal(const std::set<std::string>& leaving,
                                             const std::set<std::string>& runFiles) override {
    if (!options_.backupFolder) return std::nullopt;
    if (early_) early_->Stop();
    pending_ = PrepareBackup(folder_, *options_.backupStorage, dossier_.folder, dossier_.code, run_.versionSeen.value_or(0),
                             *options_.backupFolder, leaving, runFiles, options_.copyThreads,
                             std::chrono::system_clock::now(), early_.get(), options_.backupSpace);
    for (const std::string& name : pending_->leftOut) {
      notes_.push_back({name, Tr("is not in the backup, which holds the dossier's regular files only"),
                        Tr("entries are not in the backup, which holds the dossier's regular files only")});
    }
    return pending_->Place();
  }

  void JournalWritten() override {
    run_.interrupted = true;  // until the run ends well
    if (!pending_) return;
    const std::unique_ptr<PendingBackup> pending = std::move(pending_);
    try {
      run_.backupFolder = pending->FinishKeeping();
    } catch (const DossierError& error) {
      throw DossierError(Substitute(Tr("{1}; run the update again to finish it"), {error.what()}), error.File());
    }
  }

  // The backup the interrupted run made holds the dossier as it was before that update: it
  // takes its final name, and no other is made. Without one, and asked for a backup, every
  // file is copied as this run finds it: which of them the interrupted update keeps is not
  // known here.
  void BeforeFinishing(const std::optional<JournalBackup>& made) override {
    run_.interrupted = true;  // until the run ends well
    early_.reset();
    if (made) {
      run_.backupFolder = CompleteInterruptedBackup(*options_.backupStorage, *made, dossier_.code, *folder_.Status(dossier_.folder));
      if (run_.backupFolder) {
        notes_.push_back({"", Substitute(Tr("the backup of the dossier as it was before the interrupted update is in '{1}'"),
                                         {*run_.backupFolder})});
      } else {
        notes_.push_back({"", Substitute(Tr("the backup that the interrupted update made in '{1}' is no longer there"),
                                         {WithFinalSeparator(made->folder) + made->workName})});
      }
      return;
    }
    if (!options_.backupFolder) return;
    run_.backupFolder = BackUpDossier(folder_, *options_.backupStorage, dossier_.folder, dossier_.code,
                                      run_.versionSeen.value_or(0), *options_.backupFolder);
  }

  // What the run's report is to tell of the backup: the entries it left out, where an
  // interrupted update's backup is.
  const std::vector<FileNote>& Notes() const { return notes_; }

  // The run ended before its journal: the backup made for it, if any, is removed (its linked
  // files are the dossier's own again). Whether there was one.
  bool Drop() { return std::exchange(pending_, nullptr) != nullptr; }

 private:
  FileSystem& folder_;
  const DossierRunOptions& options_;
  const Dossier& dossier_;
  DossierRun& run_;
  std::unique_ptr<PendingBackup> pending_;
  std::unique_ptr<EarlyDigests> early_;
  std::vector<FileNote> notes_;
};

// The dossier folder that a batch listed as `listed`, opened relative to its base folder and
// never through a link: still that folder, or refused.
std::unique_ptr<FileSystem> OpenListedFolder(FileSystem& fs, const DossierLocation& location, const FileStatus& listed) {
  std::unique_ptr<FileSystem> folder;
  try {
    // The folder by its name in the base folder, without its final separator.
    folder = fs.OpenFolder(location.baseFolder)->OpenFolder(location.folder.substr(0, location.folder.size() - 1));
  } catch (const FileError& error) {
    throw DossierError(Substitute(Tr("the dossier folder '{1}' cannot be opened as the folder the batch found: {2}; update that "
                                     "dossier by its own path"),
                                  {location.folder, error.what()}),
                       location.folder);
  }
  const std::optional<FileStatus> now = folder->Status(location.folder);
  if (!now || now->device != listed.device || now->fileNumber != listed.fileNumber) {
    throw DossierError(Substitute(Tr("the dossier folder '{1}' was replaced by another since the batch found it: nothing was "
                                     "changed; update that dossier by its own path"),
                                  {location.folder}),
                       location.folder);
  }
  return folder;
}

void Run(FileSystem& fs, Progress& progress, const DossierLocation& location, const DossierRunOptions& options,
         DossierRun& run, const FileStatus* listed) {
  // Every file of the dossier is reached through the folder's handle, opened once: a folder
  // renamed, or replaced by a link, during the run cannot send any operation elsewhere.
  // A missing dossier folder is told as the header that cannot be opened in it, which is
  // what the run looks for first; a restore stopped between its two renames is told as such.
  RefuseInterruptedRestore(fs, location);
  if (!Exists(fs, location.folder)) fs.Open(location.folder + std::string(stem::S_VRN_NM.stem) + location.code, OpenMode::kRead);
  const std::unique_ptr<FileSystem> folder =
      listed != nullptr ? OpenListedFolder(fs, location, *listed) : fs.OpenFolder(location.folder);
  Dossier dossier(*folder, progress);
  dossier.code = location.code;
  dossier.folder = location.folder;
  RunSettings settings;
  settings.copyThreads = options.copyThreads;
  // Told of every commit, with a backup or without: a run that finishes an interrupted
  // update keeps the backup that update made, whatever this run was asked.
  BackupAtCommit backup(*folder, options, dossier, run);
  settings.commitWatch = &backup;
  try {
    run.report = RunMigration(
        dossier,
        [&](std::int16_t versionBefore) {
          run.versionSeen = versionBefore;
          // The dossier is locked and about to change: its files are this run's to read.
          if (options.backupFolder) backup.StartEarlyDigests();
        },
        settings);
    run.interrupted = false;
    run.report.warnings.insert(run.report.warnings.end(), backup.Notes().begin(), backup.Notes().end());
  } catch (const DossierError& error) {
    if (run.interrupted) {
      // Its journal gone, the commit is complete: what failed came after it.
      bool complete = false;
      try {
        complete = !Exists(*folder, CommitJournalPath(dossier));
      } catch (const FileError&) {
      }
      if (complete) {
        run.interrupted = false;
        throw DossierError(Substitute(Tr("the update of '{1}' is complete, but {2}"), {location.folder, error.what()}), error.File());
      }
      throw DossierError(Substitute(Tr("the update of '{1}' was interrupted while its new files were being put in place ({2}); "
                                       "the next run of the update finishes it"),
                                    {location.folder, error.what()}),
                         error.File());
    }
    if (backup.Drop()) {
      throw DossierError(Substitute(Tr("{1}; the backup made for this run in '{2}' was removed, as the dossier was not changed"),
                                    {error.what(), WithFinalSeparator(*options.backupFolder)}),
                         error.File());
    }
    throw;
  }
}

}  // namespace

void UpdateDossier(FileSystem& fs, Progress& progress, const DossierLocation& location,
                   const DossierRunOptions& options, DossierRun& run, const FileStatus* listed) {
  const auto start = std::chrono::steady_clock::now();
  // How long it took, told for a run that fails too.
  const auto measure = [&] { run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  try {
    Run(fs, progress, location, options, run, listed);
  } catch (...) {
    measure();
    throw;
  }
  measure();
}

}  // namespace du
