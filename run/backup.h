// A backup of a dossier before its update changes anything: the dossier folder as it was,
// in BACKUPFOLDER/S-VRN.XXX-<version>-<date>-<time>/, with a manifest of every file's name,
// size and SHA-256.
//
// The update never writes a file that existed before it: a file it replaces or removes only
// loses its name at the commit and is never written again. Such a file, named by the caller,
// is linked into the backup where the volume can (a hard link of the open file, which costs
// neither time nor space); the backup then holds the very file, checked by its identity.
// Every other file stays in the dossier and may be written later by the accounting
// application, so it gets a file of its own: one that shares the original's blocks (a
// reflink) where the file system can, its checksum read from it; otherwise a real copy, each
// block read once for the copy and its checksum together, flushed, and read back against
// that checksum. An original that changes while it is copied (its length or the time of its
// last change) fails the backup.
//
// A backup is first made under a work folder's name, then takes its final name. A backup
// holding links may take it only once the commit journal is written: until then its linked
// files are still the dossier's own, which could change again, and a backup that is dropped
// then removes everything it made. The manifest also records each file's and the dossier
// folder's owner, group and permissions; the restore (run/restore.h) puts the dossier back
// from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "records/file_system.h"
#include "records/folder_copying.h"
#include "run/backup_manifest.h"
#include "run/commit_journal.h"
#include "run/partial_folder.h"

namespace du {

class EarlyDigests;

// The ending of a backup folder being made, and the marker inside it that names the dossier
// folder it copies (by identity, which no other folder shares): a later backup of the same
// dossier removes such a folder that a killed run left, and nothing it does not recognise.
inline constexpr std::string_view kPartialBackupSuffix = kPartialFolderSuffix;
inline constexpr std::string_view kPartialBackupMarkerName = kPartialFolderMarkerName;
// The marker's text for a dossier folder of this identity.
std::string PartialBackupMarker(const FileStatus& dossierFolder);

// A backup made under its work folder's name, waiting for its final name. Destroyed before
// Finish(), it removes every file it made and its folder, and leaves nothing behind.
class PendingBackup {
 public:
  PendingBackup(std::unique_ptr<FolderView> backups, std::string backupFolder, std::string finalStem,
                std::unique_ptr<PartialFolder> partial);
  ~PendingBackup();
  PendingBackup(const PendingBackup&) = delete;
  PendingBackup& operator=(const PendingBackup&) = delete;

  // The work folder the backup is in (ending in "/").
  const std::string& Path() const { return partial_->Path(); }
  // Gives the backup its final name, never one that is taken, and returns it (ending in "/").
  // A failure leaves it pending (see the destructor).
  std::string Finish();
  // The same, once the update's commit journal is written: the backup is kept from now on,
  // and a failure's message says where it is.
  std::string FinishKeeping();
  // Where the backup waits, and the final name it is to take (chosen now, free now): what the
  // commit journal keeps, so that a run that finishes an interrupted commit can give it that
  // name (CompleteInterruptedBackup).
  JournalBackup Place();

  // The entries of the dossier folder that the backup leaves out, as the update leaves them
  // alone: those that are no regular files (a subfolder, a link, a FIFO), by name.
  std::vector<std::string> leftOut;

 private:
  std::unique_ptr<FolderView> backups_;
  std::string backupFolder_;
  std::string finalStem_;
  std::unique_ptr<PartialFolder> partial_;
  std::string final_;  // the final name chosen, once it is
};

// Gives the backup that an interrupted update made (`made`, as its journal keeps it) its
// final name, in a run that finishes that update, and returns where it is now (ending in
// "/"). A backup that took its final name already is found there. Nothing when there is no
// such backup of this dossier (`code`, whose folder has the identity `dossierFolder`) any
// more: removed by someone, or a journal that names something else. Throws when the backup
// is there but cannot be renamed.
std::optional<std::string> CompleteInterruptedBackup(FolderCopying& storage, const JournalBackup& made,
                                                     const std::string& code, const FileStatus& dossierFolder);

// What a backup folder can take, found before any dossier starts.
struct BackupFolderFacts {
  std::uint64_t device = 0;  // its file system, by the identity of its status: a dossier on the
                             // same one is linked where it can, any other copied
  std::uint64_t free = 0;    // the bytes this process may still write there
};
// Checks that `backupFolder` exists, is a folder and takes new folders from this process
// (asked of the system for its user); throws DossierError saying what is wrong and what to do
// otherwise, so that a batch refuses once, before anything changes.
BackupFolderFacts CheckBackupFolder(FolderCopying& storage, const std::string& backupFolder);
// The words of a backup that cannot be made, for the update's refusal and the check's.
std::string NoBackupMessage(const std::string& dossierFolder, const std::string& backupFolder, const std::string& why);
// The space the copies of a backup of `files` files take: each file not linked, in whole
// blocks, the manifest of them all, and the backup's folder.
std::uint64_t BackupCopySpace(const std::vector<std::uint64_t>& copiedLengths, std::size_t files);

// The free space of backup folders that the backups of a batch, made at once, have taken
// already but not written yet: a backup reserves what its copies need before it makes them,
// so that those that fit go through rather than all running out of space together. Safe from
// several threads.
class BackupSpace {
 public:
  // Reserves `needed` bytes of a file system (`device`) where `free` bytes are free now: they
  // must fit in what was free when the first backup there reserved, less what every backup
  // since reserved (made or under way), and in `free`; false, reserving nothing, otherwise.
  bool Reserve(std::uint64_t device, std::uint64_t needed, std::uint64_t free);
  // Gives back what Reserve took, for a backup whose copies failed (and went).
  void Release(std::uint64_t device, std::uint64_t bytes);

 private:
  struct Disk {
    std::uint64_t free;      // when the first backup there reserved
    std::uint64_t reserved;  // by every backup since
  };
  std::mutex lock_;
  std::map<std::uint64_t, Disk> disks_;
};

// Makes the backup of the files of `dossierFolder` (dossier `code`, read at `version`) in a
// work folder of `backupFolder`, checked, flushed and complete but for its final name.
// `leaving`: names of files that the update replaces or removes at its commit, and so never
// writes again; each is linked into the backup where the storage can, and copied where it
// cannot. `leftOut`: names of the folder that the backup leaves out (the run's own work
// files). Every other file is reflinked or copied. `fs` reads the dossier and lists its
// folder; `storage` makes the backup's folder, tells its free space and makes the links and
// copies. Only the folder's regular files are backed up; its other entries are left out and
// named in the backup's `leftOut`. The files are linked, copied, read for their checksums and checked on up to
// `threads` threads where both file systems allow it; a file that `early` (when given, and
// stopped) read unchanged is not read again for its checksum. Throws, with nothing left in
// `backupFolder`, when a file cannot be backed up, when `backupFolder` is the dossier folder
// or lies within it, when it lacks the space for the copies, or when a copy does not match
// its original.
std::unique_ptr<PendingBackup> PrepareBackup(FileSystem& fs, FolderCopying& storage, const std::string& dossierFolder,
                                             const std::string& code, std::int16_t version, std::string backupFolder,
                                             const std::set<std::string>& leaving, const std::set<std::string>& leftOut,
                                             unsigned threads = 1,
                                             std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
                                             const EarlyDigests* early = nullptr, BackupSpace* space = nullptr);

// A backup of every file as a copy of its own (no file linked), given its final name at once;
// returns that name (ending in "/"). Throws as PrepareBackup does.
std::string BackUpDossier(FileSystem& fs, FolderCopying& storage, const std::string& dossierFolder,
                          const std::string& code, std::int16_t version, std::string backupFolder,
                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace du
