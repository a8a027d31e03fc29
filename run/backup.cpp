#include "run/backup.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/path_syntax.h"
#include "base/random_token.h"
#include "base/sha256.h"
#include "records/folder_view.h"
#include "run/backup_manifest.h"
#include "run/partial_folder.h"

namespace du {
namespace {

constexpr std::size_t kBlock = 1 << 20;
// The space a file takes is counted in blocks of this size, as most file systems allocate it.
constexpr std::uint64_t kSpaceBlock = 4096;

struct BackedUpFile {
  std::string name;
  std::uint64_t size = 0;
  Sha256Digest digest{};
};

// Reads a whole file, hashing it, and hands each block to `sink` (when given).
template <typename Sink>
BackedUpFile ReadWhole(File& file, const std::string& name, Sink sink) {
  BackedUpFile result;
  result.name = name;
  Sha256 hash;
  std::vector<Byte> block(kBlock);
  for (std::uint64_t offset = 0;;) {
    const std::size_t got = file.ReadAt(offset, block);
    if (got == 0) break;
    const ConstByteSpan bytes(block.data(), got);
    hash.Add(bytes);
    sink(offset, bytes);
    offset += got;
    result.size = offset;
  }
  result.digest = hash.Finish();
  return result;
}

std::string MakeBackup(FileSystem& fs, const std::string& dossierFolder, const std::string& code, std::int16_t version,
                       FolderView& backups, const std::string& backupFolder, PartialFolder& partial,
                       std::chrono::system_clock::time_point now) {
  FolderView& into = partial.Folder();
  std::vector<std::string> names = fs.ListFolder(dossierFolder);
  std::sort(names.begin(), names.end());
  for (const std::string_view own : {kBackupManifestName, kPartialBackupMarkerName}) {
    if (std::find(names.begin(), names.end(), own) != names.end()) {
      throw DossierError("the dossier folder holds a file named '" + std::string(own) +
                         "', as a backup's own file is: remove it from the dossier folder first");
    }
  }
  BackupManifest manifest;
  manifest.code = code;
  manifest.version = version;
  manifest.taken = LocalTimestamp(now);
  manifest.dossierFolder = dossierFolder;
  manifest.folderOwnership = fs.Status(dossierFolder)->ownership;
  std::vector<BackedUpFile> files;
  for (const std::string& name : names) {
    // The copy (shared blocks or a whole flushed copy, as the storage can), then the
    // original's size and checksum, which the copy is checked against.
    const std::string from = dossierFolder + name;
    const std::unique_ptr<File> source = fs.Open(from, OpenMode::kRead);
    const std::string to = partial.Creates(name);
    into.ReflinkOrCopy(*source, to);
    into.CopyPermissions(from, to);
    files.push_back(ReadWhole(*source, name, [](std::uint64_t, ConstByteSpan) {}));
    manifest.files.push_back({name, files.back().size, files.back().digest, source->Status().ownership});
  }
  {
    const std::string text = ManifestText(manifest);
    const std::unique_ptr<File> out = into.Open(partial.Creates(std::string(kBackupManifestName)), OpenMode::kCreateNew);
    out->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(text.data()), text.size()));
    out->Sync();
  }

  // Every copy read back against its original's size and checksum.
  for (const BackedUpFile& file : files) {
    const std::unique_ptr<File> copy = into.Open(partial.Path() + file.name, OpenMode::kRead);
    const BackedUpFile read = ReadWhole(*copy, file.name, [](std::uint64_t, ConstByteSpan) {});
    if (read.size != file.size || read.digest != file.digest) {
      throw DossierError("the copy of '" + dossierFolder + file.name + "' in '" + partial.Path() + "' does not match the original");
    }
  }
  // The folder takes the dossier folder's owner, group and permissions, so that a copy of it
  // put back in the dossier's place is the dossier's users' again.
  into.CopyPermissions(dossierFolder, partial.Path());
  into.SyncFolder(partial.Path());

  // The final name, never one that is taken.
  const std::string stem = backupFolder + "S-VRN." + code + "-" + std::to_string(version) + "-" + LocalTimestamp(now);
  std::string final = stem;
  for (int n = 2; Exists(backups, final); ++n) final = stem + "-" + std::to_string(n);
  // Only the folder the copies went into takes the final name: whoever may write the backup
  // folder could have put something else under the partial folder's name meanwhile.
  partial.CheckStillNamed();
  partial.RemoveMarker();
  backups.Rename(partial.Name(), final);
  partial.Keep();
  backups.SyncFolder(backupFolder);
  return final + kFolderSeparator;
}

}  // namespace

std::string PartialBackupMarker(const FileStatus& dossierFolder) {
  return "dossier folder " + std::to_string(dossierFolder.device) + " " + std::to_string(dossierFolder.fileNumber) + "\n";
}

std::string BackUpDossier(FileSystem& fs, FolderCopying& storage, const std::string& dossierFolder, const std::string& code,
                          std::int16_t version, std::string backupFolder, std::chrono::system_clock::time_point now) {
  if (!backupFolder.empty() && kFolderSeparators.find(backupFolder.back()) == std::string_view::npos) {
    backupFolder += kFolderSeparator;
  }
  const std::string what = "no backup of the dossier '" + dossierFolder + "' could be made in '" + backupFolder +
                           "', so the dossier was not changed: ";
  try {
    const std::unique_ptr<FolderView> backups = storage.OpenCopyingFolder(backupFolder);
    // Room for a real copy of every file and the manifest, each in whole blocks, before
    // anything is written.
    std::uint64_t needed = kSpaceBlock;
    for (const std::string& name : fs.ListFolder(dossierFolder)) {
      const std::uint64_t length = fs.Open(dossierFolder + name, OpenMode::kRead)->Length();
      needed += (length + kSpaceBlock - 1) / kSpaceBlock * kSpaceBlock;
    }
    const std::uint64_t free = backups->FreeSpace(backupFolder);
    if (needed > free) {
      throw DossierError("it needs " + std::to_string(needed) + " bytes and " + std::to_string(free) + " bytes are free");
    }
    const std::string marker = PartialBackupMarker(*fs.Status(dossierFolder));
    RemoveLeftPartialFolders(*backups, backupFolder, "S-VRN." + code + "-", marker);
    PartialFolder partial(*backups,
                          backupFolder + "S-VRN." + code + "-" + std::to_string(version) + "-" + LocalTimestamp(now) + "." +
                              RandomToken() + std::string(kPartialFolderSuffix),
                          marker);
    return MakeBackup(fs, dossierFolder, code, version, *backups, backupFolder, partial, now);
  } catch (const DossierError& error) {
    throw DossierError(what + error.what());
  }
}

}  // namespace du
