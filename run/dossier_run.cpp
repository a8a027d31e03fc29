#include "run/dossier_run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "base/errors.h"
#include "base/messages.h"
#include "records/folder_view.h"
#include "run/backup.h"
#include "run/early_digests.h"
#include "run/restore.h"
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
    const unsigned processors = std::thread::hardware_concurrency();
    const unsigned spare = processors > copying ? processors - copying : 0;
    early_ = std::make_unique<EarlyDigests>(folder_, dossier_.folder, folder_.ListFolder(dossier_.folder),
                                            std::clamp(spare, 1U, copying));
  }

  void BeforeJournal(const std::set<std::string>& leaving, const std::set<std::string>& runFiles) override {
    if (early_) early_->Stop();
    pending_ = PrepareBackup(folder_, *options_.backupStorage, dossier_.folder, dossier_.code, run_.versionSeen.value_or(0),
                             *options_.backupFolder, leaving, runFiles, options_.copyThreads,
                             std::chrono::system_clock::now(), early_.get());
  }

  void JournalWritten() override {
    if (!pending_) return;
    const std::unique_ptr<PendingBackup> pending = std::move(pending_);
    try {
      run_.backupFolder = pending->FinishKeeping();
    } catch (const DossierError& error) {
      throw DossierError(Substitute(Tr("{1}; run the update again to finish it"), {error.what()}), error.File());
    }
  }

  // Every file is copied: which of them the interrupted update keeps is not known here.
  void BeforeFinishing() override {
    early_.reset();
    run_.backupFolder = BackUpDossier(folder_, *options_.backupStorage, dossier_.folder, dossier_.code,
                                      run_.versionSeen.value_or(0), *options_.backupFolder);
  }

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
};

void Run(FileSystem& fs, Progress& progress, const DossierLocation& location, const DossierRunOptions& options,
         DossierRun& run) {
  // Every file of the dossier is reached through the folder's handle, opened once: a folder
  // renamed, or replaced by a link, during the run cannot send any operation elsewhere.
  // A missing dossier folder is told as the header that cannot be opened in it, which is
  // what the run looks for first; a restore stopped between its two renames is told as such.
  RefuseInterruptedRestore(fs, location);
  if (!Exists(fs, location.folder)) fs.Open(location.folder + std::string(stem::S_VRN_NM.stem) + location.code, OpenMode::kRead);
  const std::unique_ptr<FileSystem> folder = fs.OpenFolder(location.folder);
  Dossier dossier(*folder, progress);
  dossier.code = location.code;
  dossier.folder = location.folder;
  RunSettings settings;
  settings.copyThreads = options.copyThreads;
  BackupAtCommit backup(*folder, options, dossier, run);
  if (options.backupFolder) settings.commitWatch = &backup;
  try {
    run.report = RunMigration(
        dossier,
        [&](std::int16_t versionBefore) {
          run.versionSeen = versionBefore;
          // The dossier is locked and about to change: its files are this run's to read.
          if (options.backupFolder) backup.StartEarlyDigests();
        },
        settings);
  } catch (const DossierError& error) {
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
                   const DossierRunOptions& options, DossierRun& run) {
  const auto start = std::chrono::steady_clock::now();
  // How long it took, told for a run that fails too.
  const auto measure = [&] { run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  try {
    Run(fs, progress, location, options, run);
  } catch (...) {
    measure();
    throw;
  }
  measure();
}

}  // namespace du
