/*
 * Runs a test's file operations against another file system and makes a chosen one fail or end the
 * run. A change is announced to Mutate, which logs it, watches the folder it touches and meets the
 * fault before the change is made. For a power cut, three records are kept: contents and folder
 * entries as last flushed, and second names for files about to lose a flushed one. Flushes bring
 * the first two up to date; a power cut writes them back, entries before contents. After a crash
 * CheckAlive throws, so the recovery works on base_ directly.
 */
#include "tests/fault_injection.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <string_view>
#include <stdexcept>

#include "base/errors.h"
#include "base/system_reason.h"
#include "records/folder_view.h"
#include "records/forwarding_file.h"
#include "tests/memory_file_system.h"
#include "records/published_file.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

// Only the three error faults need a number: Mutate has returned for kNone and thrown
// SimulatedCrash for the two crash faults before it asks for one.
int ErrorOf(Fault fault) {
  switch (fault) {
    case Fault::kDiskFull: return ENOSPC;
    case Fault::kIoError: return EIO;
    case Fault::kAccessDenied: return EACCES;
    default: return 0;
  }
}

// The operation a failure of a logged kind names, as the file system would.
FileOperation OperationOf(std::string_view kind) {
  // The keys must cover the kinds given to Mutate, or an injected error surfaces as a logic_error
  // instead of a FileError.
  static const std::map<std::string_view, FileOperation> kOperations = {
      {"create", op::kCreate},
      {"open", op::kOpen},
      {"replace", op::kOpen},
      {"write", op::kWrite},
      {"sync", op::kFlush},
      {"rename", op::kRenameTo},
      {"delete", op::kDelete},
      {"permissions", op::kSetPermissions},
      {"sync-folder", op::kFlushFolder},
      {"sync-all", op::kFlushFileSystem},
      {"create-folder", op::kCreateFolder},
      {"delete-folder", op::kRemoveFolder},
      {"link", op::kLinkAs},
  };
  const auto found = kOperations.find(kind);
  if (found == kOperations.end()) throw std::logic_error("no operation for the mutation " + std::string(kind));
  return found->second;
}

// The string is cut to the bytes really read, so a short read leaves no trailing zeros in the
// remembered content.
std::string ContentOf(File& file) {
  std::string content(static_cast<std::size_t>(file.Length()), '\0');
  const std::size_t got = file.ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(content.data()), content.size()));
  content.resize(got);
  return content;
}

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone: return "none";
    case Fault::kCrash: return "crash";
    case Fault::kPowerCut: return "power cut";
    case Fault::kDiskFull: return "disk full";
    case Fault::kIoError: return "I/O error";
    case Fault::kAccessDenied: return "access denied";
  }
  return "?";
}

// An open file that follows the fault rules of the file system that opened it. It holds that file
// system by reference and must not outlive it.
class FaultInjectingFile final : public ForwardingFile {
 public:
  FaultInjectingFile(FaultInjectingFileSystem& fs, std::unique_ptr<File> file, FaultInjectingFileSystem::FileId id)
      : ForwardingFile(std::move(file)), fs_(fs), id_(id) {}

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
    fs_.CheckAlive();
    return ForwardingFile::ReadAt(offset, dst);
  }

  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    // This comes before Mutate, which throws at the fault and would leave no chance to write the
    // part. Of 4096 bytes the first 2048 arrive, of a single byte none. The old content is saved
    // first, so that a power cut can take the half write back.
    if (fs_.FaultIsNext() && (fs_.fault_ == Fault::kCrash || fs_.fault_ == Fault::kPowerCut)) {
      // A process killed in the middle of a write leaves part of it behind.
      fs_.BeforeDataChange(id_, &Inner(), Path());
      ForwardingFile::WriteAt(offset, src.first(src.size() / 2));
    }
    // At an injected error this throws, so none of the bytes are written.
    fs_.Mutate("write", Path());
    fs_.BeforeDataChange(id_, &Inner(), Path());
    ForwardingFile::WriteAt(offset, src);
  }

  std::uint64_t Length() override {
    fs_.CheckAlive();
    return ForwardingFile::Length();
  }

  // The file beneath, for a link made by the file system this one wraps.
  File& Wrapped() { return Inner(); }

  // Mutate comes before Flushed, so a power cut at the sync itself still finds the saved content
  // and loses the writes.
  void Sync() override {
    fs_.Mutate("sync", Path());
    if (fs_.flushToDisk_) ForwardingFile::Sync();
    fs_.Flushed(id_);
  }

  bool TryLockExclusive() override {
    fs_.CheckAlive();
    return ForwardingFile::TryLockExclusive();
  }

 private:
  FaultInjectingFileSystem& fs_;
  // Taken at open, so that writes and flushes stay tied to the same file after a rename.
  FaultInjectingFileSystem::FileId id_;
};

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& base, bool flushToDisk)
    : FileSystemWrapper(base), base_(base), memory_(dynamic_cast<MemoryFileSystem*>(&base)), flushToDisk_(flushToDisk) {}

FaultInjectingFileSystem::~FaultInjectingFileSystem() {
  if (keptFolder_.empty()) return;
  if (memory_ != nullptr) {
    memory_->RemoveAll(keptFolder_);
  } else {
    // A destructor must not throw, so a failed removal is dropped here, while RemoveTree reports
    // it.
    std::error_code ignored;
    std::filesystem::remove_all(NativePath(keptFolder_), ignored);
  }
}

// Device and file number survive a rename, which lets the recovery recognise a file under another
// name.
FaultInjectingFileSystem::FileId FaultInjectingFileSystem::IdOf(const std::string& path) {
  const std::optional<FileStatus> status = base_.Status(path);
  if (!status) throw std::runtime_error("cannot read the file number of " + path);
  return {status->device, status->fileNumber};
}

// Names are appended to `folder` as it stands, so it must end with a separator.
std::map<std::string, FaultInjectingFileSystem::FileId> FaultInjectingFileSystem::EntriesOf(const std::string& folder) {
  std::map<std::string, FileId> entries;
  std::vector<std::string> names;
  try {
    names = base_.ListFolder(folder);
  } catch (const FileError&) {
    return entries;  // a folder that does not exist (yet) holds nothing
  }
  for (const std::string& name : names) entries[name] = IdOf(folder + name);
  return entries;
}

// False means that the name is taken, and KeptFolder then tries the next number.
bool FaultInjectingFileSystem::MakeKeptFolder(const std::string& path) {
  if (memory_ != nullptr) {
    if (memory_->Status(path)) return false;
    memory_->MakeFolder(path);
    return true;
  }
  std::error_code error;
  if (std::filesystem::create_directory(NativePath(path), error)) return true;
  if (error) throw std::runtime_error("cannot make the folder " + path);
  return false;
}

void FaultInjectingFileSystem::Link(const std::string& existing, const std::string& path) {
  if (memory_ != nullptr) {
    memory_->Link(existing, path);
    return;
  }
  std::error_code linked;
  std::filesystem::create_hard_link(NativePath(existing), NativePath(path), linked);
  if (linked) throw std::runtime_error("cannot link " + existing + " to " + path);
}

// Only the first call for a folder takes its entries. Mutate calls this before the change, so what
// stood there beforehand counts as flushed; taking them again later would count unflushed changes
// as flushed too.
void FaultInjectingFileSystem::WatchFolder(const std::string& folder) {
  if (!flushedEntries_.contains(folder)) flushedEntries_[folder] = EntriesOf(folder);
}

void FaultInjectingFileSystem::FolderFlushed(const std::string& folder) {
  flushedEntries_[folder] = EntriesOf(folder);
}

void FaultInjectingFileSystem::KeepForPowerCut(const std::string& path) {
  const std::optional<FileStatus> status = base_.Status(path);
  // A folder gets no second name: a power cut finds it under its new name.
  if (!status || status->kind == FileStatus::Kind::kFolder) return;
  const FileId id{status->device, status->fileNumber};
  if (kept_.contains(id)) return;
  // A file that no flushed entry names would not come back after a power cut, so it needs no
  // second name.
  bool flushed = false;
  for (const auto& [folder, entries] : flushedEntries_) {
    for (const auto& [name, file] : entries) flushed = flushed || file == id;
  }
  if (!flushed) return;
  KeptFolder(path);
  // File 77 on device 2049 gets the name "2049-77". On disk the link also keeps the file's number
  // in use, so no new file can take the same id once the old name is gone.
  const std::string second = keptFolder_ + std::to_string(id.first) + "-" + std::to_string(id.second);
  Link(path, second);
  kept_[id] = second;
}

const std::string& FaultInjectingFileSystem::KeptFolder(const std::string& path) {
  if (keptFolder_.empty()) {
    // Beside the folder, on the same file system, so that a second name can be made.
    std::string folder = FolderOf(path);
    // Without the final separator FolderOf gives the parent: "/base/dossier/file" leads to
    // "/base/dossier" and then to the candidate "/base/.power-cut-0".
    if (!folder.empty() && kFolderSeparators.find(folder.back()) != std::string_view::npos) folder.pop_back();
    // The first free number wins, and 0 to 1001 are tried before giving up. The path of the first
    // call settles the place for the whole run.
    for (int attempt = 0; keptFolder_.empty(); ++attempt) {
      const std::string candidate = FolderOf(folder) + ".power-cut-" + std::to_string(attempt);
      if (MakeKeptFolder(candidate)) keptFolder_ = candidate + kFolderSeparator;
      else if (attempt > 1000) throw std::runtime_error("cannot make a folder beside " + folder);
    }
  }
  return keptFolder_;
}

void FaultInjectingFileSystem::RemoveTree(const std::string& path) {
  if (memory_ != nullptr) {
    memory_->RemoveAll(path);
    return;
  }
  std::error_code removed;
  std::filesystem::remove_all(NativePath(path), removed);
  if (removed) throw std::runtime_error("cannot remove " + path);
}

void FaultInjectingFileSystem::MoveWatchedFolders(const std::string& from, const std::string& to) {
  // No value means the path is not affected, an empty one that its folder is gone. From "/d/x/" to
  // "/d/y/", "/d/x/sub/" becomes "/d/y/sub/"; the final separator keeps "/d/xy/" from matching.
  const auto moved = [&](const std::string& path) -> std::optional<std::string> {
    if (!path.starts_with(from)) return std::nullopt;
    return to.empty() ? std::string() : to + path.substr(from.size());
  };
  std::map<std::string, std::map<std::string, FileId>> entries;
  for (auto& [folder, flushed] : flushedEntries_) {
    const std::optional<std::string> now = moved(folder);
    if (!now) entries[folder] = std::move(flushed);
    else if (!now->empty()) entries[*now] = std::move(flushed);
  }
  flushedEntries_ = std::move(entries);
  std::set<std::string> folders;
  for (const std::string& folder : folders_) {
    const std::optional<std::string> now = moved(folder);
    if (!now) folders.insert(folder);
    else if (!now->empty()) folders.insert(*now);
  }
  folders_ = std::move(folders);
}

void FaultInjectingFileSystem::LoseUnflushedFolders(const std::string& folder, const std::map<std::string, FileId>& flushed) {
  // Every folder of `folder` is put aside, then those that a flushed entry names take that
  // name back, and the others go with all they hold.
  std::map<FileId, std::string> aside;
  // With all of them aside first, two folders that swapped names can swap back without either
  // rename meeting the other's name.
  for (const auto& [name, id] : EntriesOf(folder)) {
    // The kept folder may itself stand in a watched folder, and the second names in it are still
    // needed.
    if (folder + name + kFolderSeparator == keptFolder_) continue;
    if (base_.Status(folder + name)->kind != FileStatus::Kind::kFolder) continue;
    const std::string held = KeptFolder(folder + name) + "folder-" + std::to_string(id.first) + "-" + std::to_string(id.second);
    base_.Rename(folder + name, held);
    MoveWatchedFolders(folder + name + kFolderSeparator, held + kFolderSeparator);
    aside[id] = held;
  }
  for (const auto& [name, id] : flushed) {
    if (const auto held = aside.find(id); held != aside.end()) {
      base_.Rename(held->second, folder + name);
      MoveWatchedFolders(held->second + kFolderSeparator, folder + name + kFolderSeparator);
      aside.erase(held);
    }
  }
  for (const auto& [id, held] : aside) {
    RemoveTree(held);
    MoveWatchedFolders(held + kFolderSeparator, "");
  }
}

void FaultInjectingFileSystem::LoseUnflushedEntries() {
  // Parents before the folders in them: a parent's folders take their flushed names back
  // first, and the folders watched in them with them.
  std::set<std::string> done;
  // The scan starts afresh each round, as recovering one folder can rename or drop other watched
  // ones. The shortest path not yet done comes next, since a parent such as "/d/" is shorter than
  // "/d/x/".
  for (;;) {
    std::string folder;
    for (const auto& [watched, entries] : flushedEntries_) {
      if (!done.contains(watched) && (folder.empty() || watched.size() < folder.size())) folder = watched;
    }
    if (folder.empty()) break;
    done.insert(folder);
    // A copy, because LoseUnflushedFolders can replace flushedEntries_ and leave a reference into
    // it dangling.
    const std::map<std::string, FileId> flushed = flushedEntries_.at(folder);
    // A folder whose own name was lost with its parent's entries is gone with all it held.
    if (!base_.Status(folder)) continue;
    LoseUnflushedFolders(folder, flushed);
    const auto now = EntriesOf(folder);
    // Flushed names come back with the files they named, then every newer name goes.
    for (const auto& [name, id] : flushed) {
      const auto current = now.find(name);
      if (current != now.end() && current->second == id) continue;
      std::string source;
      // The second name is preferred because `now` goes stale as names are linked again. If a and
      // b were swapped, a is put right first, and looking for b's file under a would then find the
      // wrong one.
      if (const auto kept = kept_.find(id); kept != kept_.end()) source = kept->second;
      for (const auto& [other, otherId] : now) {
        if (source.empty() && otherId == id) source = folder + other;
      }
      if (source.empty()) throw std::runtime_error("the power cut lost track of " + folder + name);
      if (current != now.end()) base_.Remove(folder + name);
      Link(source, folder + name);
    }
    // Newer names go last, because one of them may have been the source of a link above.
    for (const auto& [name, id] : now) {
      const auto old = flushed.find(name);
      if (old == flushed.end() && folder + name + kFolderSeparator != keptFolder_) base_.Remove(folder + name);
    }
  }
}

// The number counts from the start of the log, not from this call: with 5 operations logged, 6
// hits the next one, and 5 or less hits nothing.
void FaultInjectingFileSystem::InjectAt(std::int64_t operation, Fault fault) {
  faultAt_ = operation;
  fault_ = fault;
}

void FaultInjectingFileSystem::CheckAlive() const {
  if (crashed_) throw SimulatedCrash{};
}

// Asked before the operation is logged, hence the 1 added: with 4 logged and the fault at 5, the
// next one meets it.
bool FaultInjectingFileSystem::FaultIsNext() const {
  return fault_ != Fault::kNone && MutationCount() + 1 == faultAt_;
}

void FaultInjectingFileSystem::Mutate(const char* kind, const std::string& path, const std::string& from) {
  CheckAlive();
  // Logged before the fault is met, so the failing operation is counted too. The count then moves
  // past faultAt_, so an error fault strikes once.
  log_.push_back({kind, path, from});
  folders_.insert(FolderOf(path));
  WatchFolder(FolderOf(path));
  if (fault_ == Fault::kNone || MutationCount() != faultAt_) return;
  faultPath_ = path;
  if (fault_ == Fault::kCrash || fault_ == Fault::kPowerCut) {
    crashed_ = true;
    if (fault_ == Fault::kPowerCut) {
      // Entries go back first, because LoseUnflushedData finds the files through the names that
      // are left.
      LoseUnflushedEntries();
      LoseUnflushedData();
    }
    throw SimulatedCrash{};
  }
  throw FileError(from.empty() ? OperationOf(kind) : OperationOf(kind).On(from), path, SystemReason(ErrorOf(fault_)));
}

// The first save since a flush wins: with A flushed and then B and C written, a power cut must
// bring back A, not B.
void FaultInjectingFileSystem::BeforeDataChange(const FileId& id, File* open, const std::string& path) {
  if (unflushed_.contains(id)) return;
  if (open != nullptr) {
    // Read through the open file, as `path` may no longer name it after a rename.
    unflushed_[id] = ContentOf(*open);
  } else {
    unflushed_[id] = ContentOf(*base_.Open(path, OpenMode::kRead));
  }
}

// Contents are matched by file, not by name. A file created and written whose folder was flushed,
// but not the file itself, keeps its name and comes back empty.
void FaultInjectingFileSystem::LoseUnflushedData() {
  for (const std::string& folder : folders_) {
    for (const auto& [name, id] : EntriesOf(folder)) {
      const auto lost = unflushed_.find(id);
      if (lost == unflushed_.end() || base_.Status(folder + name)->kind != FileStatus::Kind::kRegular) continue;
      // This relies on kReplace starting from an empty file, as only the saved bytes are written:
      // 10 flushed bytes must not be followed by the rest of a longer write.
      const auto file = base_.Open(folder + name, OpenMode::kReplace);
      file->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(lost->second.data()), lost->second.size()));
    }
  }
  unflushed_.clear();
}

std::unique_ptr<File> FaultInjectingFileSystem::Open(const std::string& path, OpenMode mode) {
  if (mode == OpenMode::kRead) {
    CheckAlive();
    auto file = base_.Open(path, mode);
    return std::make_unique<FaultInjectingFile>(*this, std::move(file), IdOf(path));
  }
  CheckAlive();
  // Asked before the open, which may create the file and hide the difference.
  const bool existed = Exists(base_, path);
  Mutate(mode == OpenMode::kReplace ? "replace" : existed ? "open" : "create", path);
  // The content must be saved before the open below discards it, but after Mutate, so that a fault
  // leaves the file and the records alone.
  if (existed && mode == OpenMode::kReplace) BeforeDataChange(IdOf(path), nullptr, path);
  auto file = base_.Open(path, mode);
  const FileId id = IdOf(path);
  if (!existed) unflushed_.try_emplace(id);  // a new file holds nothing that was ever flushed
  return std::make_unique<FaultInjectingFile>(*this, std::move(file), id);
}

std::optional<FileStatus> FaultInjectingFileSystem::Status(const std::string& path) {
  CheckAlive();
  return base_.Status(path);
}

void FaultInjectingFileSystem::Remove(const std::string& path) {
  Mutate("delete", path);
  KeepForPowerCut(path);
  base_.Remove(path);
}

void FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
  Mutate("rename", to, from);
  // Mutate has watched only the folder of the new name; the old name's folder changes as well.
  WatchFolder(FolderOf(from));
  KeepForPowerCut(from);
  // A file already named `to` loses that name to the rename and may have to come back.
  KeepForPowerCut(to);
  // Asked before the rename, after which `from` names nothing.
  const std::optional<FileStatus> status = base_.Status(from);
  base_.Rename(from, to);
  // What is watched in a renamed folder is watched under its new name.
  if (status && status->kind == FileStatus::Kind::kFolder) {
    MoveWatchedFolders(WithFinalSeparator(from), WithFinalSeparator(to));
  }
}

void FaultInjectingFileSystem::CopyPermissions(const std::string& from, const std::string& to) {
  Mutate("permissions", to, from);
  base_.CopyPermissions(from, to);
}

void FaultInjectingFileSystem::SyncFolder(const std::string& folder) {
  Mutate("sync-folder", folder);
  if (flushToDisk_) base_.SyncFolder(folder);
  // Only entries become lasting here: contents not yet synced stay in unflushed_ and are still
  // lost at a power cut.
  FolderFlushed(folder);
}

// Counts as a flush of everything recorded, including files and watched folders outside `folder`.
void FaultInjectingFileSystem::SyncAll(const std::string& folder) {
  Mutate("sync-all", folder);
  if (flushToDisk_) base_.SyncAll(folder);
  unflushed_.clear();
  for (auto& [watched, entries] : flushedEntries_) entries = EntriesOf(watched);
}

std::vector<std::string> FaultInjectingFileSystem::ListFolder(const std::string& folder) {
  CheckAlive();
  return base_.ListFolder(folder);
}

}  // namespace du::test

namespace du::test {

std::unique_ptr<FolderView> FaultInjectingFolderCopying::OpenCopyingFolder(const std::string& folder) {
  faulty_.CheckAlive();
  // Called only for its failure; the view handed out works through `faulty_`, not through what
  // this returns.
  base_.OpenCopyingFolder(folder);  // a folder that is none fails as there
  return std::make_unique<ConfinedFolderView>(faulty_, *this, folder);
}

void FaultInjectingFolderCopying::MakeFolder(const std::string& path) {
  // The parent's entries are taken before the folder exists, so an unflushed new folder counts as
  // newer and goes at a power cut.
  faulty_.Mutate("create-folder", path);
  base_.MakeFolder(path);
}

void FaultInjectingFolderCopying::RemoveFolder(const std::string& path) {
  faulty_.Mutate("delete-folder", path);
  base_.RemoveFolder(path);
}

std::uint64_t FaultInjectingFolderCopying::FreeSpace(const std::string& folder) {
  faulty_.CheckAlive();
  return base_.FreeSpace(folder);
}

// The creation and each write to the copy are mutations of their own, so a fault can strike in the
// middle of a copy.
void FaultInjectingFolderCopying::ReflinkOrCopy(File& from, const std::string& to) {
  CopyWholeFile(from, *faulty_.Open(to, OpenMode::kCreateNew));
}

bool FaultInjectingFolderCopying::HardLink(File& from, const std::string& to) {
  faulty_.Mutate("link", to, from.Path());
  auto* file = dynamic_cast<FaultInjectingFile*>(&from);
  // `base_` gets its own file rather than the wrapper around it; a file not opened through
  // `faulty_` is passed on as it is.
  return base_.HardLink(file != nullptr ? file->Wrapped() : from, to);
}

void FaultInjectingFolderCopying::SetOwnership(const std::string& path, const Ownership& ownership) {
  // Logged under the same kind as CopyPermissions, so an injected error names the same operation.
  faulty_.Mutate("permissions", path);
  base_.SetOwnership(path, ownership);
}

}  // namespace du::test
