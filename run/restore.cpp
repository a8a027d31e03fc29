#include "run/restore.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "base/path_syntax.h"
#include "base/random_token.h"
#include "base/sha256.h"
#include "base/windows1252.h"
#include "conversions/catalogue.h"
#include "conversions/dossier.h"
#include "records/folder_copying.h"
#include "records/folder_view.h"
#include "records/progress.h"
#include "run/backup_manifest.h"
#include "run/dossier_lock.h"
#include "run/partial_folder.h"

namespace du {
namespace {

// The space a file takes is counted in blocks of this size, as most file systems allocate it.
constexpr std::uint64_t kSpaceBlock = 4096;

// What differs between a file and its line of the manifest; "" when nothing does.
std::string Mismatch(const FileDigest& found, const ManifestFile& listed) {
  if (found.size != listed.size) {
    return Substitute(Tr("it holds {1} bytes, its manifest says {2}"), {std::to_string(found.size), std::to_string(listed.size)});
  }
  if (found.digest != listed.digest) {
    return Substitute(Tr("its SHA-256 is {1}, its manifest says {2}"), {ToHex(found.digest), ToHex(listed.digest)});
  }
  return "";
}

// A manifest names the files of one dossier folder, a line or two each: a few thousand at
// most. Anything far larger is none of a backup's, and is not read into memory.
constexpr std::uint64_t kLargestManifest = std::uint64_t{16} << 20;

// The manifest, read from the backup folder's handle, and the status of the file it was read
// from.
struct ReadBack {
  BackupManifest manifest;
  FileStatus file;
};

ReadBack ReadManifest(FileSystem& backup, const std::string& backupFolder) {
  const std::string path = backupFolder + std::string(kBackupManifestName);
  const std::unique_ptr<File> file = backup.Open(path, OpenMode::kRead);
  const FileStatus status = file->Status();
  if (status.length > kLargestManifest) {
    throw DossierError(Substitute(Tr("the manifest '{1}' holds {2} bytes, more than any backup writes: nothing was restored"),
                                  {path, std::to_string(status.length)}),
                       path);
  }
  // One byte more than it said it holds: a file that grew meanwhile is not read without end.
  std::string text(static_cast<std::size_t>(status.length) + 1, '\0');
  text.resize(file->ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(text.data()), text.size())));
  if (text.size() > status.length) {
    throw DossierError(Substitute(Tr("the manifest '{1}' changed while it was read: nothing was restored"), {path}), path);
  }
  BackupManifest manifest = ParseManifest(text, path);
  CheckSafeCode(manifest.code, Substitute(Tr("dossier code of the manifest '{1}'"), {path}));
  for (const ManifestFile& listed : manifest.files) {
    if (!IsPlainFileName(listed.name) || listed.name == kBackupManifestName || listed.name == kPartialFolderMarkerName) {
      throw DossierError(Substitute(Tr("the manifest '{1}' lists '{2}', which is no file of a dossier folder"), {path, listed.name}),
                         path);
    }
  }
  return {std::move(manifest), status};
}

// The dossier code that the backup folder's own name gives: "S-VRN." and the three characters
// before the first "-" that follows them, as a backup names its folder. The restore writes
// only where the person who runs it points: this name, never a file inside the backup.
std::string CodeOfBackupFolder(const std::string& backupFolder) {
  std::string folder = backupFolder;
  while (!folder.empty() && kFolderSeparators.find(folder.back()) != std::string_view::npos) folder.pop_back();
  const std::size_t last = folder.find_last_of(kFolderSeparators);
  const std::string name = last == std::string::npos ? folder : folder.substr(last + 1);
  constexpr std::string_view kPrefix = "S-VRN.";
  const std::size_t dash = name.find('-', kPrefix.size());
  if (!name.starts_with(kPrefix) || dash == std::string::npos || dash == kPrefix.size()) {
    throw DossierError(Substitute(Tr("the backup folder's name '{1}' does not say which dossier it holds, as a backup's name "
                                     "does (S-VRN.XXX-...): give the backup folder under the name the backup gave it"),
                                  {name}),
                       backupFolder);
  }
  return name.substr(kPrefix.size(), dash - kPrefix.size());
}

// Every file the manifest lists is in the backup, with its size and SHA-256.
void CheckBackup(FileSystem& backup, const std::string& backupFolder, const BackupManifest& manifest) {
  for (const ManifestFile& listed : manifest.files) {
    const std::string path = backupFolder + listed.name;
    if (!Exists(backup, path)) {
      throw DossierError(Substitute(Tr("the backup's file '{1}' is missing"), {path}), path);
    }
    const std::string mismatch = Mismatch(DigestOf(*backup.Open(path, OpenMode::kRead)), listed);
    if (!mismatch.empty()) {
      throw DossierError(Substitute(Tr("the backup's file '{1}' does not match its manifest: {2}"), {path, mismatch}), path);
    }
  }
}

// The base folder the backup's dossier folder lay in: that folder's path without its last part.
std::string BaseFolderOf(std::string dossierFolder, const std::string& manifestPath) {
  while (!dossierFolder.empty() && kFolderSeparators.find(dossierFolder.back()) != std::string_view::npos) {
    dossierFolder.pop_back();
  }
  const std::size_t last = dossierFolder.find_last_of(kFolderSeparators);
  if (last == std::string::npos) {
    throw DossierError(Substitute(Tr("the manifest '{1}' does not say which folder the backup was taken from: give the base folder"),
                                  {manifestPath}));
  }
  return dossierFolder.substr(0, last + 1);
}

// A folder that a restore replaced, beside the dossier folder of `code` in `baseFolder`.
std::optional<std::string> ReplacedFolderIn(FileSystem& fs, const std::string& baseFolder, const std::string& code) {
  const std::string prefix = "S-VRN." + code + std::string(kReplacedFolderInfix);
  for (const std::string& name : fs.ListFolder(baseFolder)) {
    if (name.starts_with(prefix)) return baseFolder + name;
  }
  return std::nullopt;
}

[[noreturn]] void RefuseMissingDossier(const std::string& dossierFolder, const std::string& replaced) {
  throw DossierError(Substitute(Tr("the dossier folder '{1}' is missing while '{2}' lies beside it: a restore was stopped "
                                   "between its two renames. Rename '{2}' back to the dossier folder's name to keep the "
                                   "dossier as it was before that restore (then restore again if wanted), or move it away"),
                                {dossierFolder, replaced}),
                     dossierFolder);
}

std::string WithoutFinalSeparator(std::string folder) {
  if (folder.size() > 1 && kFolderSeparators.find(folder.back()) != std::string_view::npos) folder.pop_back();
  return folder;
}

// The second rename failed or could not be flushed: the old dossier folder takes its name
// back, so that the dossier is as it was. When even that fails, the restored folder stays
// where it is, and the message says where each folder is.
[[noreturn]] void UndoFirstRename(FolderView& parent, const std::string& baseFolder, const std::string& dossierPath,
                                  const std::string& replaced, PartialFolder& partial, const std::string& reason) {
  try {
    if (!Exists(parent, dossierPath)) {
      parent.Rename(replaced, dossierPath);
      parent.SyncFolder(baseFolder);
      throw DossierError(
          Substitute(Tr("the restored folder could not take the dossier folder's name ({1}); the dossier folder is as it was"), {reason}));
    }
  } catch (const FileError&) {
  }
  partial.Keep();
  throw DossierError(Substitute(Tr("the restored folder could not take the dossier folder's name ({1}): the dossier as it was is "
                                   "in '{2}', the restored one in '{3}'"),
                                {reason, replaced, partial.Path()}));
}

// As root, a backup is put back only where its owner could have put it: a backup folder or
// manifest that belongs to anyone but root and the owner of the dossier folder it would
// replace (of the base folder, where there is none) is refused, as a user could have written
// it to have root write files elsewhere.
void RefuseBackupOfAnotherUser(const std::string& backupFolder, const FileStatus& folder, const FileStatus& manifest,
                               const std::optional<Ownership>& target) {
  if (!ProcessIsPrivileged() || !target) return;
  for (const FileStatus* status : {&folder, &manifest}) {
    if (!status->ownership) continue;
    const std::uint32_t owner = status->ownership->owner;
    if (owner != 0 && owner != target->owner) {
      throw DossierError(Substitute(Tr("the backup '{1}' belongs to user {2}, who does not own the dossier folder it would "
                                       "replace (user {3}): as root, nothing was restored"),
                                    {backupFolder, std::to_string(owner), std::to_string(target->owner)}),
                         backupFolder);
    }
  }
}

// As root, a file of the backup goes back to the owner of the dossier folder only where that
// user could read it in the backup already: a file of someone else's that the user put there
// (a link of a file only root may read) never becomes the user's to read.
void RefuseFileItsOwnerCouldNotRead(const std::string& path, const FileStatus& file, const std::optional<Ownership>& owners) {
  if (!ProcessIsPrivileged() || !owners || !file.ownership) return;
  const Ownership& held = *file.ownership;
  const bool readable = held.owner == owners->owner || (held.mode & 0004) != 0 || (held.group == owners->group && (held.mode & 0040) != 0);
  if (readable) return;
  throw DossierError(Substitute(Tr("the backup's file '{1}' belongs to user {2}, and the owner of the dossier folder (user {3}) may "
                                   "not read it: as root, nothing was restored"),
                                {path, std::to_string(held.owner), std::to_string(owners->owner)}),
                     path);
}

// The restored folder holds the dossier's name: what did not finish after that is told with it.
[[noreturn]] void FailAfterRestore(const RestoreOutcome& outcome, const std::string& replacedNow, const std::string& what) {
  throw DossierError(Substitute(Tr("the dossier '{1}' is restored from the backup '{2}', but {3}; the folder it replaced is "
                                   "'{4}'"),
                                {outcome.dossierFolder, outcome.backupFolder, what, replacedNow}),
                     outcome.dossierFolder);
}

}  // namespace

void RefuseInterruptedRestore(FileSystem& fs, const DossierLocation& location) {
  if (Exists(fs, location.folder)) return;
  std::optional<std::string> replaced;
  try {
    replaced = ReplacedFolderIn(fs, location.baseFolder, location.code);
  } catch (const FileError&) {
    return;  // a base folder that cannot be listed is told by what comes next
  }
  if (replaced) RefuseMissingDossier(location.folder, *replaced);
}

RestoreOutcome RestoreDossier(FileSystem& fs, FolderCopying& storage, std::string backupFolder,
                              const std::optional<std::string>& baseFolder, std::chrono::system_clock::time_point now,
                              const std::optional<std::string>& takenFrom) {
  RestoreOutcome outcome;
  backupFolder = WithFinalSeparator(backupFolder);
  outcome.backupFolder = backupFolder;

  // The backup, read through its folder's handle, is checked whole before anything is made.
  // Its dossier is the one its folder's name gives, which the manifest must agree with.
  const std::unique_ptr<FileSystem> backup = fs.OpenFolder(backupFolder);
  const std::string code = CodeOfBackupFolder(backupFolder);
  const ReadBack read = ReadManifest(*backup, backupFolder);
  const BackupManifest& manifest = read.manifest;
  if (manifest.code != code) {
    throw DossierError(Substitute(Tr("the backup '{1}' is named for dossier '{2}', but its manifest says dossier '{3}': nothing "
                                     "was restored"),
                                  {backupFolder, code, manifest.code}),
                       backupFolder);
  }
  if (takenFrom && WithFinalSeparator(manifest.dossierFolder) != WithFinalSeparator(*takenFrom)) {
    throw DossierError(Substitute(Tr("the backup '{1}' was taken from '{2}', not from '{3}': nothing was restored"),
                                  {backupFolder, manifest.dossierFolder, *takenFrom}),
                       backupFolder);
  }
  try {
    CheckBackup(*backup, backupFolder, manifest);
  } catch (const DossierError& error) {
    throw DossierError(Substitute(Tr("the backup '{1}' was not restored: {2}"), {backupFolder, error.what()}), error.File());
  }
  const DossierLocation location = LocateDossier(
      code, baseFolder ? *baseFolder : BaseFolderOf(manifest.dossierFolder, backupFolder + std::string(kBackupManifestName)));
  outcome.code = location.code;
  outcome.dossierFolder = location.folder;

  // Everything in the base folder is reached through its handle, opened once.
  const std::unique_ptr<FolderView> parent = storage.OpenCopyingFolder(location.baseFolder);
  const std::string base = location.baseFolder;
  const std::string dossierPath = WithoutFinalSeparator(location.folder);
  const std::optional<FileStatus> current = parent->Status(dossierPath);
  if (!current) {
    if (const std::optional<std::string> replaced = ReplacedFolderIn(*parent, base, location.code)) {
      RefuseMissingDossier(location.folder, *replaced);
    }
  } else if (current->kind != FileStatus::Kind::kFolder) {
    throw DossierError(Substitute(Tr("'{1}' is not a folder (a symbolic link is never followed): nothing was restored"), {dossierPath}),
                       dossierPath);
  }
  const FileStatus backupStatus = *backup->Status(backupFolder);

  // The dossier's lock, as an update takes it, held until the end, on the dossier folder
  // opened once (never through a link). A header created only to hold the lock goes again.
  SilentProgress progress;
  std::unique_ptr<FolderView> dossierView;
  std::optional<Dossier> dossier;
  std::optional<RecordFile> header;
  std::optional<CreatedHeader> created;
  FileStatus locked;
  if (current) {
    dossierView = parent->OpenCopyingFolder(dossierPath);
    dossier.emplace(*dossierView, progress);
    dossier->code = location.code;
    dossier->folder = location.folder;
    locked = *dossierView->Status(location.folder);
  }
  // The restored files and folder belong to whom the dossier folder they replace belongs, as
  // its handle tells; where there is none, to whom the backup folder belongs.
  const std::optional<Ownership> owners = current ? locked.ownership : backupStatus.ownership;
  RefuseBackupOfAnotherUser(backupFolder, backupStatus, read.file,
                            current ? locked.ownership : parent->Status(base)->ownership);
  if (current) {
    const bool hadHeader = Exists(*dossierView, FileName(*dossier, stem::S_VRN_NM));
    header.emplace(OpenLockedHeader(*dossier));
    if (!hadHeader) created.emplace(*dossier, header->Raw().Status());
  }

  // Room for a real copy of every file, in whole blocks.
  std::uint64_t needed = kSpaceBlock;
  for (const ManifestFile& listed : manifest.files) needed += (listed.size + kSpaceBlock - 1) / kSpaceBlock * kSpaceBlock;
  const std::uint64_t free = parent->FreeSpace(base);
  if (needed > free) {
    throw DossierError(Substitute(Tr("the backup '{1}' was not restored: it needs {2} bytes in '{3}' and {4} bytes are free"),
                                  {backupFolder, std::to_string(needed), base, std::to_string(free)}));
  }

  // The new folder beside the dossier folder, under a name nobody can guess.
  const FileStatus baseStatus = *parent->Status(base);
  const std::string marker = "restore of dossier " + location.code + " into folder " + std::to_string(baseStatus.device) + " " +
                             std::to_string(baseStatus.fileNumber) + "\n";
  const std::string prefix = "S-VRN." + location.code + ".";
  RemoveLeftPartialFolders(*parent, base, prefix, marker);
  PartialFolder partial(*parent, base + prefix + RandomToken() + std::string(kPartialFolderSuffix), marker);
  FolderView& into = partial.Folder();
  for (const ManifestFile& listed : manifest.files) {
    const std::string from = backupFolder + listed.name;
    const std::string to = partial.Creates(listed.name);
    const std::unique_ptr<File> source = backup->Open(from, OpenMode::kRead);
    // (A backup folder of root's was written by root alone, or by whom root let write it.)
    if (!backupStatus.ownership || backupStatus.ownership->owner != 0) RefuseFileItsOwnerCouldNotRead(from, source->Status(), owners);
    into.ReflinkOrCopy(*source, to);
    // Its owner and group those of the folder it goes back into; its permission bits those
    // the manifest gives, else those of the backup's file, read and write bits only.
    const std::optional<Ownership> bits = listed.ownership ? listed.ownership : source->Status().ownership;
    if (owners && bits) into.SetOwnership(to, Ownership{owners->owner, owners->group, bits->mode});
    // Read back: a backup file changed since it was checked is not restored.
    const std::string mismatch = Mismatch(DigestOf(*into.Open(to, OpenMode::kRead)), listed);
    if (!mismatch.empty()) {
      throw DossierError(Substitute(Tr("the backup '{1}' was not restored: the copy of '{2}' does not match the manifest ({3}); "
                                       "was the backup changed meanwhile?"),
                                    {backupFolder, from, mismatch}));
    }
  }
  partial.RemoveMarker();
  if (owners) into.SetOwnership(partial.Path(), *owners);
  into.SyncFolder(partial.Path());

  // The names: the dossier folder steps aside, then the restored folder takes its name, each
  // rename flushed before the next step. Where a folder that holds an open file cannot be
  // renamed (Windows), the lock goes first.
  if (current && !parent->Capabilities().renameReplacesOpenFiles) {
    created.reset();
    header.reset();
  }
  if (current) {
    const std::optional<FileStatus> named = parent->Status(dossierPath);
    if (!named || named->device != locked.device || named->fileNumber != locked.fileNumber) {
      throw DossierError(Substitute(Tr("the dossier folder '{1}' was replaced while the backup was being restored: nothing was "
                                       "restored"),
                                    {location.folder}));
    }
    const std::string stem = dossierPath + std::string(kReplacedFolderInfix) + LocalTimestamp(now);
    std::string replaced = stem;
    for (int n = 2; Exists(*parent, replaced); ++n) replaced = stem + "-" + std::to_string(n);
    outcome.replacedFolder = replaced;
    // Where the system swaps two names in one step, the restored folder and the dossier folder
    // do: the dossier's name never holds nothing, even for an instant. The old folder, now under
    // the work folder's name (without its marker, so that no clean-up takes it for a left work
    // folder), then steps aside to its final name.
    partial.CheckStillNamed();
    if (parent->ExchangeNames(partial.Name(), dossierPath)) {
      partial.Keep();
      // Restored from here on: a failure says so, and where the old folder is.
      try {
        parent->SyncFolder(base);
      } catch (const std::exception& error) {
        FailAfterRestore(outcome, partial.Name(), Substitute(Tr("the change of names could not be flushed to the disk ({1})"),
                                                             {error.what()}));
      }
      try {
        parent->Rename(partial.Name(), replaced);
        parent->SyncFolder(base);
      } catch (const std::exception& error) {
        FailAfterRestore(outcome, partial.Name(),
                         Substitute(Tr("the folder it replaced could not take the name '{1}' ({2})"), {replaced, error.what()}));
      }
      return outcome;
    }
    parent->Rename(dossierPath, replaced);
    try {
      parent->SyncFolder(base);
      partial.CheckStillNamed();
      parent->Rename(partial.Name(), dossierPath);
    } catch (const std::exception& error) {
      UndoFirstRename(*parent, base, dossierPath, replaced, partial, error.what());
    }
  } else {
    partial.CheckStillNamed();
    parent->Rename(partial.Name(), dossierPath);
  }
  partial.Keep();
  try {
    parent->SyncFolder(base);
  } catch (const std::exception& error) {
    FailAfterRestore(outcome, outcome.replacedFolder.value_or(""),
                     Substitute(Tr("the change of names could not be flushed to the disk ({1})"), {error.what()}));
  }
  return outcome;
}

}  // namespace du
