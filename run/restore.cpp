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

BackupManifest ReadManifest(FileSystem& backup, const std::string& backupFolder) {
  const std::string path = backupFolder + std::string(kBackupManifestName);
  const std::unique_ptr<File> file = backup.Open(path, OpenMode::kRead);
  std::string text(static_cast<std::size_t>(file->Length()), '\0');
  text.resize(file->ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(text.data()), text.size())));
  BackupManifest manifest = ParseManifest(text, path);
  CheckSafeCode(manifest.code, Substitute(Tr("dossier code of the manifest '{1}'"), {path}));
  for (const ManifestFile& listed : manifest.files) {
    if (!IsPlainFileName(listed.name) || listed.name == kBackupManifestName || listed.name == kPartialFolderMarkerName) {
      throw DossierError(Substitute(Tr("the manifest '{1}' lists '{2}', which is no file of a dossier folder"), {path, listed.name}),
                         path);
    }
  }
  return manifest;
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
                              const std::optional<std::string>& baseFolder, std::chrono::system_clock::time_point now) {
  RestoreOutcome outcome;
  backupFolder = WithFinalSeparator(backupFolder);
  outcome.backupFolder = backupFolder;

  // The backup, read through its folder's handle, is checked whole before anything is made.
  const std::unique_ptr<FileSystem> backup = fs.OpenFolder(backupFolder);
  const BackupManifest manifest = ReadManifest(*backup, backupFolder);
  try {
    CheckBackup(*backup, backupFolder, manifest);
  } catch (const DossierError& error) {
    throw DossierError(Substitute(Tr("the backup '{1}' was not restored: {2}"), {backupFolder, error.what()}), error.File());
  }
  const DossierLocation location = LocateDossier(
      manifest.code, baseFolder ? *baseFolder : BaseFolderOf(manifest.dossierFolder, backupFolder + std::string(kBackupManifestName)));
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
    const bool hadHeader = Exists(*dossierView, FileName(*dossier, stem::S_VRN_NM));
    header.emplace(OpenLockedHeader(*dossier));
    if (!hadHeader) created.emplace(*dossier, header->Raw().Status());
    locked = *dossierView->Status(location.folder);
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
    into.ReflinkOrCopy(*backup->Open(from, OpenMode::kRead), to);
    if (listed.ownership) {
      into.SetOwnership(to, *listed.ownership);
    } else {
      into.CopyPermissions(from, to);
    }
    // Read back: a backup file changed since it was checked is not restored.
    const std::string mismatch = Mismatch(DigestOf(*into.Open(to, OpenMode::kRead)), listed);
    if (!mismatch.empty()) {
      throw DossierError(Substitute(Tr("the backup '{1}' was not restored: the copy of '{2}' does not match the manifest ({3}); "
                                       "was the backup changed meanwhile?"),
                                    {backupFolder, from, mismatch}));
    }
  }
  partial.RemoveMarker();
  if (manifest.folderOwnership) {
    into.SetOwnership(partial.Path(), *manifest.folderOwnership);
  } else {
    into.CopyPermissions(backupFolder, partial.Path());
  }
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
      parent->SyncFolder(base);
      parent->Rename(partial.Name(), replaced);
      parent->SyncFolder(base);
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
  parent->SyncFolder(base);
  return outcome;
}

}  // namespace du
