#include "run/backup.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "base/path_syntax.h"
#include "base/random_token.h"
#include "base/sha256.h"
#include "records/folder_view.h"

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

// "20261216-190312", local time.
std::string Timestamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  ::localtime_s(&local, &seconds);
#else
  ::localtime_r(&seconds, &local);
#endif
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
  return text.data();
}

// A name as the manifest writes it: a backslash and a line break escaped, so that every name
// is one line whatever bytes it holds.
std::string ManifestName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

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

// A backup folder being made: its partial folder, created by this run under a name nobody can
// guess and opened once without following a link, so that every copy goes into it whatever
// happens to its name meanwhile. Until Keep(), the run's own entries are removed again at the
// end, through that handle, and then the folder itself (a folder someone else put in its
// place is left alone unless empty): nothing else is ever removed.
class PartialBackup {
 public:
  // `path`: the folder's path, without a final separator; `marker`: what its marker says.
  PartialBackup(FolderView& backups, const std::string& path, const std::string& marker)
      : backups_(backups), path_(path), inside_(WithFinalSeparator(path)) {
    backups_.MakeFolder(path_);
    try {
      folder_ = backups_.OpenCopyingFolder(path_);
    } catch (...) {
      RemoveFolderQuietly();
      throw;
    }
    try {
      const std::unique_ptr<File> file = folder_->Open(Creates(std::string(kPartialBackupMarkerName)), OpenMode::kCreateNew);
      file->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(marker.data()), marker.size()));
    } catch (...) {
      RemoveCreated();
      throw;
    }
  }
  ~PartialBackup() {
    if (!kept_) RemoveCreated();
  }
  PartialBackup(const PartialBackup&) = delete;
  PartialBackup& operator=(const PartialBackup&) = delete;

  FolderView& Folder() { return *folder_; }
  // The folder's path, with and without its final separator.
  const std::string& Path() const { return inside_; }
  const std::string& Name() const { return path_; }
  // Notes a name about to be created in the folder, before it is: a failure halfway still
  // removes it.
  std::string Creates(const std::string& name) {
    created_.push_back(name);
    return inside_ + name;
  }
  // The backup is complete: its marker goes.
  void RemoveMarker() { folder_->Remove(inside_ + std::string(kPartialBackupMarkerName)); }
  // The backup took its final name: the folder stays.
  void Keep() { kept_ = true; }

 private:
  // Best effort: the failure that ended the backup is what counts.
  void RemoveCreated() {
    for (const std::string& name : created_) {
      try {
        folder_->Remove(inside_ + name);
      } catch (...) {
      }
    }
    RemoveFolderQuietly();
  }

  void RemoveFolderQuietly() {
    try {
      backups_.RemoveFolder(path_);
    } catch (...) {
    }
  }

  FolderView& backups_;
  std::string path_;
  std::string inside_;
  std::unique_ptr<FolderView> folder_;
  std::vector<std::string> created_;
  bool kept_ = false;
};

// Removes the partial folders of earlier backups of this dossier that a killed run left in
// the backup folder: folders (never links) whose name a backup of this dossier gives and
// whose marker names this dossier folder. Only their own entries go, through their handle;
// a folder that cannot be read or emptied is left as it is.
void RemoveLeftPartialBackups(FolderView& backups, const std::string& backupFolder, const std::string& code,
                              const std::string& marker) {
  const std::string prefix = "S-VRN." + code + "-";
  for (const std::string& name : backups.ListFolder(backupFolder)) {
    if (!name.starts_with(prefix) || !name.ends_with(kPartialBackupSuffix)) continue;
    const std::string path = backupFolder + name;
    try {
      const std::optional<FileStatus> status = backups.Status(path);
      if (!status || status->kind != FileStatus::Kind::kFolder) continue;
      const std::unique_ptr<FolderView> left = backups.OpenCopyingFolder(path);
      const std::string inside = WithFinalSeparator(path);
      const std::unique_ptr<File> file = left->Open(inside + std::string(kPartialBackupMarkerName), OpenMode::kRead);
      std::string said(marker.size() + 1, '\0');
      said.resize(file->ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(said.data()), said.size())));
      if (said != marker) continue;
      for (const std::string& entry : left->ListFolder(inside)) left->Remove(inside + entry);
      backups.RemoveFolder(path);
    } catch (const FileError&) {
      // Not one this program left, or not one it can clear: it stays.
    }
  }
}

std::string MakeBackup(FileSystem& fs, const std::string& dossierFolder, const std::string& code, std::int16_t version,
                       FolderView& backups, const std::string& backupFolder, PartialBackup& partial,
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
  }

  std::string manifest = "# dossier-update backup of dossier " + code + " at data version " + std::to_string(version) +
                         ", taken " + Timestamp(now) + " from " + dossierFolder + "\n# size sha256 name\n";
  for (const BackedUpFile& file : files) {
    manifest += std::to_string(file.size) + " " + ToHex(file.digest) + " " + ManifestName(file.name) + "\n";
  }
  {
    const std::unique_ptr<File> out = into.Open(partial.Creates(std::string(kBackupManifestName)), OpenMode::kCreateNew);
    out->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(manifest.data()), manifest.size()));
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
  const std::string stem = backupFolder + "S-VRN." + code + "-" + std::to_string(version) + "-" + Timestamp(now);
  std::string final = stem;
  for (int n = 2; Exists(backups, final); ++n) final = stem + "-" + std::to_string(n);
  // Only the folder the copies went into takes the final name: whoever may write the backup
  // folder could have put something else under the partial folder's name meanwhile.
  const std::optional<FileStatus> named = backups.Status(partial.Name());
  const FileStatus made = *into.Status(partial.Path());
  if (!named || named->kind != FileStatus::Kind::kFolder || named->device != made.device || named->fileNumber != made.fileNumber) {
    throw DossierError("the folder '" + partial.Path() + "' was replaced by someone else while the backup was made in it");
  }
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
    RemoveLeftPartialBackups(*backups, backupFolder, code, marker);
    PartialBackup partial(*backups,
                          backupFolder + "S-VRN." + code + "-" + std::to_string(version) + "-" + Timestamp(now) + "." +
                              RandomToken() + std::string(kPartialBackupSuffix),
                          marker);
    return MakeBackup(fs, dossierFolder, code, version, *backups, backupFolder, partial, now);
  } catch (const DossierError& error) {
    throw DossierError(what + error.what());
  }
}

}  // namespace du
