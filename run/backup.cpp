#include "run/backup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "base/system_reason.h"
#include "base/messages.h"
#include "base/path_syntax.h"
#include "base/random_token.h"
#include "base/run_in_parallel.h"
#include "base/sha256.h"
#include "records/folder_copying.h"
#include "records/folder_view.h"
#include "run/backup_manifest.h"
#include "run/early_digests.h"
#include "run/partial_folder.h"

namespace du {
namespace {

// The space a file takes is counted in blocks of this size, as most file systems allocate it.
constexpr std::uint64_t kSpaceBlock = 4096;

struct BackedUpFile {
  std::string name;
  std::uint64_t size = 0;
  Sha256Digest digest{};
};

// The size and checksum of a file's bytes, taken block after block from its start.
class Summing {
 public:
  void Add(ConstByteSpan bytes) {
    hash_.Add(bytes);
    size_ += bytes.size();
  }
  BackedUpFile Finish(const std::string& name) { return {name, size_, hash_.Finish()}; }

 private:
  Sha256 hash_;
  std::uint64_t size_ = 0;
};

BackedUpFile Named(const FileDigest& read, const std::string& name) { return {name, read.size, read.digest}; }

// Reads a whole file for its size and checksum.
BackedUpFile ReadWhole(File& file, const std::string& name) { return Named(DigestOf(file), name); }

// The size and checksum of the dossier's file `name`, open as `file` with the status `now`:
// as read early, when it was, of the file as it is now; else read now.
BackedUpFile KnownOrRead(const EarlyDigests* early, File& file, const std::string& name, const FileStatus& now) {
  if (early != nullptr) {
    if (const FileDigest* known = early->Of(name, now)) return Named(*known, name);
  }
  return ReadWhole(file, name);
}

// How the backup holds a file, which tells how it is checked.
enum class Held {
  kLinked,  // the original itself, under a second name: checked by its identity
  kShared,  // a file of its own sharing the original's blocks: its checksum read from it, or
            // read early from the original, unchanged until the blocks were shared
  kCopied,  // a whole copy: read back against its original
};

// One file of the backup as it is made.
struct Entry {
  std::string name;
  Held held = Held::kCopied;
  FileStatus original;  // the original's status when it was backed up
  BackedUpFile read;    // its size and checksum
};

// The space a real copy of `length` bytes takes, in whole blocks.
std::uint64_t SpaceFor(std::uint64_t length) { return (length + kSpaceBlock - 1) / kSpaceBlock * kSpaceBlock; }

// Fills the work folder: links first, then the space that the copies need is checked, then
// the copies; the manifest; every copy read back and every link checked by its identity.
// `fs` is a view of the dossier folder (reached through its handle); `names` its regular
// files as listed, with their lengths; `folderOwnership` the dossier folder's, read from its
// handle.
void FillBackup(FileSystem& fs, const std::string& dossierFolder, const std::string& code, std::int16_t version,
                const std::optional<Ownership>& folderOwnership, FolderView& backups, const std::string& backupFolder,
                PartialFolder& partial, const std::vector<std::string>& names, const std::vector<std::uint64_t>& lengths,
                const std::set<std::string>& leaving, unsigned threads, std::chrono::system_clock::time_point now,
                const EarlyDigests* early, BackupSpace* space) {
  FolderView& into = partial.Folder();
  std::vector<Entry> entries(names.size());
  const auto largestFirst = [&lengths](std::vector<std::size_t>& order) {
    std::stable_sort(order.begin(), order.end(), [&lengths](std::size_t a, std::size_t b) { return lengths[a] > lengths[b]; });
  };
  std::vector<std::size_t> toLink;
  for (std::size_t i = 0; i < names.size(); ++i) {
    entries[i].name = names[i];
    if (!leaving.contains(names[i])) continue;
    toLink.push_back(i);
    partial.Creates(names[i]);
  }
  largestFirst(toLink);
  // A file the commit replaces or removes: the backup holds the very file, whose bytes the
  // update never changes, read once for its checksum. Where both sides may be used from
  // several threads, the files are read on several at once (and so are the copies below).
  const bool parallel = fs.Capabilities().threadSafe && into.Capabilities().threadSafe;
  RunInParallel(toLink.size(), parallel ? threads : 1U, [&](std::size_t k) {
    Entry& entry = entries[toLink[k]];
    const std::unique_ptr<File> source = fs.Open(dossierFolder + entry.name, OpenMode::kRead);
    if (!into.HardLink(*source, partial.Path() + entry.name)) return;
    entry.held = Held::kLinked;
    entry.original = source->Status();
    entry.read = KnownOrRead(early, *source, entry.name, entry.original);
  });
  std::vector<std::uint64_t> copiedLengths;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].held != Held::kLinked) copiedLengths.push_back(lengths[i]);
  }
  const std::uint64_t needed = BackupCopySpace(copiedLengths, entries.size());
  // Room for a real copy of every file that is not linked and the manifest, each in whole
  // blocks, before any copy is written, less what the backups made beside this one took
  // already; reserved until the copies are written.
  const std::uint64_t free = backups.FreeSpace(backupFolder);
  const std::uint64_t device = into.Status(partial.Path()).value_or(FileStatus{}).device;
  if (space != nullptr ? !space->Reserve(device, needed, free) : needed > free) {
    throw DossierError(Substitute(Tr("it needs {1} bytes and {2} bytes are free"), {std::to_string(needed), std::to_string(free)}));
  }
  // Kept once the copies are made (their space is taken for good); given back when they fail.
  struct Reservation {
    BackupSpace* space;
    std::uint64_t device;
    std::uint64_t bytes;
    bool kept = false;
    ~Reservation() {
      if (space != nullptr && !kept) space->Release(device, bytes);
    }
  } reservation{space, device, needed};
  std::vector<std::size_t> toCopy;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].held == Held::kLinked) continue;
    toCopy.push_back(i);
    partial.Creates(entries[i].name);
  }
  largestFirst(toCopy);
  RunInParallel(toCopy.size(), parallel ? threads : 1U, [&](std::size_t k) {
    // The copy (shared blocks or a whole flushed copy, as the storage can), and the size and
    // checksum it is to hold.
    Entry& entry = entries[toCopy[k]];
    const std::string from = dossierFolder + entry.name;
    const std::unique_ptr<File> source = fs.Open(from, OpenMode::kRead);
    const std::string to = partial.Path() + entry.name;
    const FileStatus before = source->Status();
    // Read early, as it is now: the copy need not be summed as it is made.
    const FileDigest* known = early != nullptr ? early->Of(entry.name, before) : nullptr;
    Summing copied;
    const CopyMade made = into.ReflinkOrCopyReading(
        *source, to, known != nullptr ? CopiedBytes{} : CopiedBytes{[&copied](ConstByteSpan bytes) { copied.Add(bytes); }});
    switch (made) {
      case CopyMade::kWholeSeen:
        // Each byte was read once, for the copy and (unless it was read early) its checksum
        // together; the read-back below checks that the copy holds those bytes.
        entry.read = known != nullptr ? Named(*known, entry.name) : copied.Finish(entry.name);
        break;
      case CopyMade::kWholeUnseen:
        entry.read = known != nullptr ? Named(*known, entry.name) : ReadWhole(*source, entry.name);
        break;
      case CopyMade::kSharedBlocks:
        // Read early, and unchanged until after the copy shared its blocks (checked below):
        // the copy holds the bytes that were read.
        if (known != nullptr) {
          entry.held = Held::kShared;
          entry.read = Named(*known, entry.name);
          break;
        }
        // The file system made this copy in one step, sharing the original's blocks as they
        // were at that moment, without a byte of it passing through this process, and
        // nothing but this run reaches it in the work folder. Its checksum is read from the
        // copy itself, so the manifest describes exactly what the backup holds. Reading the
        // original too and comparing would check only the file system's sharing, as a
        // link's identity is trusted to be its file, and would cost a second read; read from
        // the original alone, the checksum would miss a write to it after the copy.
        entry.held = Held::kShared;
        entry.read = ReadWhole(*into.Open(to, OpenMode::kRead), entry.name);
        break;
    }
    // The copy takes the owner, group and permission bits of the file it was made from, as
    // the open file tells them: a name looked up again could lead anywhere by now.
    if (before.ownership) into.SetOwnership(to, *before.ownership);
    entry.original = source->Status();
    // A file written while it was copied (its length or the time of its last change moved)
    // could leave a copy that holds neither what it held before nor what it holds after.
    if (!(entry.original == before) || entry.read.size != entry.original.length) {
      throw DossierError(Substitute(Tr("the copy of '{1}' in '{2}' does not match the original"), {from, partial.Path()}));
    }
  });

  BackupManifest manifest;
  manifest.code = code;
  manifest.version = version;
  manifest.taken = LocalTimestamp(now);
  manifest.dossierFolder = dossierFolder;
  manifest.folderOwnership = folderOwnership;
  for (const Entry& entry : entries) {
    manifest.files.push_back({entry.name, entry.read.size, entry.read.digest, entry.original.ownership});
  }
  {
    const std::string text = ManifestText(manifest);
    const std::unique_ptr<File> out = into.Open(partial.Creates(std::string(kBackupManifestName)), OpenMode::kCreateNew);
    out->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(text.data()), text.size()));
    out->Sync();
  }

  // Every copy read back against its original; every link is the
  // original itself, which only its identity can tell.
  std::vector<std::size_t> toCheck(entries.size());
  std::iota(toCheck.begin(), toCheck.end(), std::size_t{0});
  largestFirst(toCheck);
  RunInParallel(toCheck.size(), parallel ? threads : 1U, [&](std::size_t k) {
    const Entry& entry = entries[toCheck[k]];
    const std::string path = partial.Path() + entry.name;
    if (entry.held == Held::kShared) return;  // checked as it was made
    if (entry.held == Held::kLinked) {
      const std::optional<FileStatus> linked = into.Status(path);
      if (!linked || linked->kind != FileStatus::Kind::kRegular || linked->device != entry.original.device ||
          linked->fileNumber != entry.original.fileNumber || linked->length != entry.read.size) {
        throw DossierError(Substitute(Tr("the link of '{1}' in '{2}' is not the original file"),
                                      {dossierFolder + entry.name, partial.Path()}));
      }
      return;
    }
    // The copy against its original, byte for byte, which the lock keeps unchanged (its
    // status tells a change all the same): each holds the bytes the checksum was taken of.
    const std::string from = dossierFolder + entry.name;
    const std::unique_ptr<File> copy = into.Open(path, OpenMode::kRead);
    const std::unique_ptr<File> original = fs.Open(from, OpenMode::kRead);
    if (!(original->Status() == entry.original) || copy->Length() != entry.read.size || !SameBytes(*copy, *original)) {
      throw DossierError(Substitute(Tr("the copy of '{1}' in '{2}' does not match the original"), {from, partial.Path()}));
    }
  });
  // The folder takes the dossier folder's owner, group and permissions, as its handle told
  // them, so that a copy of it put back in the dossier's place is the dossier's users' again.
  if (folderOwnership) into.SetOwnership(partial.Path(), *folderOwnership);
  into.SyncFolder(partial.Path());
  // The work folder's own name too, before the commit journal that names it: a power cut
  // then leaves the backup where the journal says.
  backups.SyncFolder(backupFolder);
  // Checked now as well as when it takes its final name, which may come after the dossier
  // changed: a swap found here still ends the run with the dossier as it was.
  partial.CheckStillNamed();
  reservation.kept = true;
}

[[noreturn]] void FailNoBackup(const std::string& dossierFolder, const std::string& backupFolder, const DossierError& error) {
  throw DossierError(NoBackupMessage(dossierFolder, backupFolder, error.what()));
}

}  // namespace

std::string NoBackupMessage(const std::string& dossierFolder, const std::string& backupFolder, const std::string& why) {
  return Substitute(Tr("no backup of the dossier '{1}' could be made in '{2}', so the dossier was not changed: {3}"),
                    {dossierFolder, backupFolder, why});
}

std::uint64_t BackupCopySpace(const std::vector<std::uint64_t>& copiedLengths, std::size_t files) {
  // The manifest: two lines per file (size, checksum and name; owner, group and mode) of at
  // most about 200 bytes, and its heading; the folder's own block.
  std::uint64_t needed = SpaceFor(512 + 200 * static_cast<std::uint64_t>(files)) + kSpaceBlock;
  for (const std::uint64_t length : copiedLengths) needed += SpaceFor(length);
  return needed;
}

bool BackupSpace::Reserve(std::uint64_t device, std::uint64_t needed, std::uint64_t free) {
  const std::lock_guard<std::mutex> guard(lock_);
  // The free space as the first backup there found it, less every backup made or under way
  // since: the free space read now would count twice the copies written so far.
  auto [found, first] = disks_.try_emplace(device, Disk{free, 0});
  Disk& disk = found->second;
  const std::uint64_t left = disk.free > disk.reserved ? disk.free - disk.reserved : 0;
  if (needed > std::min(left, free)) return false;
  disk.reserved += needed;
  return true;
}

void BackupSpace::Release(std::uint64_t device, std::uint64_t bytes) {
  const std::lock_guard<std::mutex> guard(lock_);
  Disk& disk = disks_[device];
  disk.reserved -= std::min(disk.reserved, bytes);
}

BackupFolderFacts CheckBackupFolder(FolderCopying& storage, const std::string& backupFolder) {
  const std::string folder = WithFinalSeparator(backupFolder);
  const auto refuse = [&](const std::string& why) {
    throw DossierError(Substitute(Tr("no backup can be made in '{1}': {2}; nothing was changed"), {folder, why}), folder);
  };
  std::unique_ptr<FolderView> backups;
  try {
    backups = storage.OpenCopyingFolder(folder);
  } catch (const FileError& error) {
    const std::string what = error.what();
    refuse(what.ends_with(SystemReason(ENOENT)) ? Substitute(Tr("{1} (create the folder, or give one that exists)"), {what}) : what);
  }
  const FolderAccess access = backups->AccessToNames(folder);
  if (!access.denied.empty()) {
    refuse(access.ownerElse.empty() || access.privileged
               ? Substitute(Tr("this user may not create folders in it ({1})"), {access.denied})
               : Substitute(Tr("this user may not create folders in it ({1}); it belongs to {2}"),
                            {access.denied, access.ownerElse}));
  }
  BackupFolderFacts facts;
  facts.device = backups->Status(folder).value_or(FileStatus{}).device;
  facts.free = backups->FreeSpace(folder);
  return facts;
}

std::string PartialBackupMarker(const FileStatus& dossierFolder) {
  return "dossier folder " + std::to_string(dossierFolder.device) + " " + std::to_string(dossierFolder.fileNumber) + "\n";
}

PendingBackup::PendingBackup(std::unique_ptr<FolderView> backups, std::string backupFolder, std::string finalStem,
                             std::unique_ptr<PartialFolder> partial)
    : backups_(std::move(backups)),
      backupFolder_(std::move(backupFolder)),
      finalStem_(std::move(finalStem)),
      partial_(std::move(partial)) {}

PendingBackup::~PendingBackup() = default;

// The first of `stem`, `stem`-2, `stem`-3... that names nothing in `backups`.
std::string FreeName(FileSystem& backups, const std::string& stem) {
  std::string name = stem;
  for (int n = 2; Exists(backups, name); ++n) name = stem + "-" + std::to_string(n);
  return name;
}

JournalBackup PendingBackup::Place() {
  if (final_.empty()) final_ = FreeName(*backups_, finalStem_);
  // The folder as an absolute path: the run that finishes the commit may start elsewhere.
  std::string folder = backupFolder_;
  try {
    if (!std::filesystem::path(folder).has_root_directory()) folder = WithFinalSeparator(std::filesystem::absolute(folder).string());
  } catch (const std::exception&) {
    // Kept as given: a run started from the same folder still finds it.
  }
  return {folder, partial_->Name().substr(backupFolder_.size()), final_.substr(backupFolder_.size())};
}

std::string PendingBackup::Finish() {
  // The final name, never one that is taken: the one the journal keeps, when it is still free.
  if (final_.empty() || Exists(*backups_, final_)) final_ = FreeName(*backups_, finalStem_);
  // Only the folder the files went into takes the final name: whoever may write the backup
  // folder could have put something else under the work folder's name meanwhile.
  partial_->CheckStillNamed();
  partial_->RemoveMarker();
  partial_->Folder().SyncFolder(partial_->Path());
  backups_->Rename(partial_->Name(), final_);
  partial_->Keep();
  backups_->SyncFolder(backupFolder_);
  return final_ + kFolderSeparator;
}

std::string PendingBackup::FinishKeeping() {
  partial_->Keep();
  try {
    return Finish();
  } catch (const DossierError& error) {
    throw DossierError(Substitute(Tr("the backup in '{1}' is complete, but could not take its final name: {2}"),
                                  {partial_->Path(), error.what()}));
  }
}

std::unique_ptr<PendingBackup> PrepareBackup(FileSystem& fs, FolderCopying& storage, const std::string& dossierFolder,
                                             const std::string& code, std::int16_t version, std::string backupFolder,
                                             const std::set<std::string>& leaving, const std::set<std::string>& leftOut,
                                             unsigned threads, std::chrono::system_clock::time_point now,
                                             const EarlyDigests* early, BackupSpace* space) {
  backupFolder = WithFinalSeparator(backupFolder);
  try {
    // The dossier folder through a handle of its own (the caller's view, opened again), and
    // the backup folder through one: names looked up again cannot lead elsewhere.
    const std::unique_ptr<FileSystem> dossier = fs.OpenFolder(dossierFolder);
    std::unique_ptr<FolderView> backups = storage.OpenCopyingFolder(backupFolder);
    const FileStatus dossierStatus = *dossier->Status(dossierFolder);
    if (backups->Within(backupFolder, dossierStatus)) {
      throw DossierError(Tr("the backup folder is the dossier folder or lies inside it: give a folder outside the dossier "
                            "folder"));
    }
    // The dossier's regular files: what the update leaves alone (a subfolder, a link, a
    // FIFO) is left out, and told.
    std::vector<std::string> names;
    std::vector<std::string> notFiles;
    for (std::string& name : dossier->ListFolder(dossierFolder)) {
      if (leftOut.contains(name)) continue;
      const std::optional<FileStatus> status = dossier->Status(dossierFolder + name);
      if (!status) continue;  // gone since the listing
      (status->kind == FileStatus::Kind::kRegular ? names : notFiles).push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    std::sort(notFiles.begin(), notFiles.end());
    for (const std::string_view own : {kBackupManifestName, kPartialBackupMarkerName}) {
      if (std::find(names.begin(), names.end(), own) != names.end()) {
        throw DossierError(Substitute(Tr("the dossier folder holds a file named '{1}', as a backup's own file is: remove it "
                                         "from the dossier folder first"),
                                      {own}));
      }
    }
    // Each file's length as listed: the threads take the largest files first, so that none
    // is left with a large file alone at the end.
    std::vector<std::uint64_t> lengths(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::optional<FileStatus> status = dossier->Status(dossierFolder + names[i]);
      lengths[i] = status ? status->length : 0;
    }
    const std::string marker = PartialBackupMarker(dossierStatus);
    RemoveLeftPartialFolders(*backups, backupFolder, "S-VRN." + code + "-", marker);
    const std::string stem = backupFolder + "S-VRN." + code + "-" + std::to_string(version) + "-" + LocalTimestamp(now);
    auto partial = std::make_unique<PartialFolder>(*backups, stem + "." + RandomToken() + std::string(kPartialFolderSuffix),
                                                   marker);
    FillBackup(*dossier, dossierFolder, code, version, dossierStatus.ownership, *backups, backupFolder, *partial, names,
               lengths, leaving, threads, now, early, space);
    auto pending = std::make_unique<PendingBackup>(std::move(backups), backupFolder, stem, std::move(partial));
    pending->leftOut = std::move(notFiles);
    return pending;
  } catch (const DossierError& error) {
    FailNoBackup(dossierFolder, backupFolder, error);
  }
}

std::optional<std::string> CompleteInterruptedBackup(FolderCopying& storage, const JournalBackup& made,
                                                     const std::string& code, const FileStatus& dossierFolder) {
  const std::string backupFolder = WithFinalSeparator(made.folder);
  const std::string prefix = "S-VRN." + code + "-";
  // The journal lies in a folder that others may write: it may name only a backup of this
  // dossier, by a backup's names.
  if (!made.workName.starts_with(prefix) || !made.workName.ends_with(kPartialBackupSuffix) ||
      !made.finalName.starts_with(prefix) || made.finalName.ends_with(kPartialBackupSuffix)) {
    return std::nullopt;
  }
  try {
    const std::unique_ptr<FolderView> backups = storage.OpenCopyingFolder(backupFolder);
    const std::string work = backupFolder + made.workName;
    const std::string final = backupFolder + made.finalName;
    const std::optional<FileStatus> status = backups->Status(work);
    if (!status) {
      // Given its final name already, by the run that made it.
      const std::optional<FileStatus> named = backups->Status(final);
      if (named && named->kind == FileStatus::Kind::kFolder &&
          Exists(*backups->OpenCopyingFolder(final), WithFinalSeparator(final) + std::string(kBackupManifestName))) {
        return WithFinalSeparator(final);
      }
      return std::nullopt;
    }
    if (status->kind != FileStatus::Kind::kFolder) return std::nullopt;
    // The work folder itself (never through a link): complete, with its manifest, and marked as
    // a backup of this very dossier folder, unless its marker was removed just before it was
    // to take its name.
    const std::unique_ptr<FolderView> folder = backups->OpenCopyingFolder(work);
    const std::string inside = WithFinalSeparator(work);
    if (!Exists(*folder, inside + std::string(kBackupManifestName))) return std::nullopt;
    const std::string markerPath = inside + std::string(kPartialBackupMarkerName);
    if (Exists(*folder, markerPath)) {
      const std::string marker = PartialBackupMarker(dossierFolder);
      if (MarkerOf(*folder, inside, marker.size()) != marker) return std::nullopt;
      folder->Remove(markerPath);
    }
    folder->SyncFolder(inside);
    const std::string name = Exists(*backups, final) ? FreeName(*backups, final) : final;
    backups->Rename(work, name);
    backups->SyncFolder(backupFolder);
    return WithFinalSeparator(name);
  } catch (const FileError& error) {
    throw DossierError(Substitute(Tr("the backup that the interrupted update made in '{1}' could not take its final name: {2}"),
                                  {backupFolder + made.workName, error.what()}));
  }
}

std::string BackUpDossier(FileSystem& fs, FolderCopying& storage, const std::string& dossierFolder, const std::string& code,
                          std::int16_t version, std::string backupFolder, std::chrono::system_clock::time_point now) {
  const std::unique_ptr<PendingBackup> backup =
      PrepareBackup(fs, storage, dossierFolder, code, version, backupFolder, {}, {}, 1, now);
  try {
    return backup->Finish();
  } catch (const DossierError& error) {
    FailNoBackup(dossierFolder, WithFinalSeparator(backupFolder), error);
  }
}

}  // namespace du
