#include "run/staged_change.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "records/record_copy.h"
#include "records/record_file.h"
#include "base/run_in_parallel.h"

namespace du {

StagedChange::StagedChange(FileSystem& disk, std::string folder, unsigned threads, CommitCopies commitCopies,
                           StepListener* listener, MemoryBudget memory, const HeldFiles* held)
    : shadows_(disk, folder, memory, held),
      folder_(std::move(folder)),
      threads_(disk.Capabilities().threadSafe ? std::max(threads, 1U) : 1U),
      commitCopies_(commitCopies),
      listener_(listener) {}

std::optional<std::int64_t> StagedChange::Defer(const RecordCopy& copy, const RecordMapper& map,
                                              const std::optional<FileStatus>& oldStatus) {
  if (!copy.mapsRecordsOnly) return std::nullopt;
  const bool inPlace = copy.oldPath == copy.newPath;
  if (inPlace && copy.oldLength != copy.newLength) return std::nullopt;
  const auto old = shadows_.ClosedFileOf(copy.oldPath);
  if (!old) return std::nullopt;  // missing, or open: an open handle could still change it

  // Where the old records are read from when the copy is made.
  PendingCopy pending;
  if (const auto earlier = pending_.find(copy.oldPath); earlier != pending_.end()) {
    // The old file's own copy is not made yet: the two maps run as one.
    if (earlier->second->NewLength() != copy.oldLength) return std::nullopt;
    pending = *earlier->second;
    pending.steps.push_back({map, copy.newLength});
  } else if (old->original) {
    // An original stays on disk as it is until the commit.
    const std::optional<std::uint64_t> length = RegularLength(oldStatus);
    if (!length) return std::nullopt;
    // An edit in place keeps a trailing partial record, which a pending copy does not hold.
    if (inPlace && *length % copy.oldLength != 0) return std::nullopt;
    pending = {old->path, "", copy.oldLength, static_cast<std::int64_t>(*length / copy.oldLength), {{map, copy.newLength}}, ""};
  } else if (!inPlace) {
    // The run's own file: its shadow file is kept as it is until the copy is made.
    const std::optional<std::uint64_t> length = RegularLength(oldStatus);
    if (!length) return std::nullopt;
    pending = {old->path, copy.oldPath, copy.oldLength, static_cast<std::int64_t>(*length / copy.oldLength),
               {{map, copy.newLength}}, ""};
  } else {
    return std::nullopt;
  }
  // No records, or too many to count: the caller's own path says what happens then.
  if (pending.records == 0 || (copy.count == CountWidth::k16 && pending.records > kMaxCount16)) return std::nullopt;

  if (inPlace) {
    // The name takes a shadow file that the copy writes when it is made.
    if (old->original) shadows_.Reserve(copy.newPath);
  } else if (shadows_.Exists(copy.newPath)) {
    // The new file must be the run's own and empty, as publishing the copy over it would
    // leave nothing of it but its permissions.
    const auto target = shadows_.ClosedFileOf(copy.newPath);
    if (!target || target->original || pending_.contains(copy.newPath) || CopiesRead(copy.newPath) ||
        RegularLength(shadows_.Store().Status(target->path)) != std::uint64_t{0}) {
      return std::nullopt;
    }
  } else {
    shadows_.Reserve(copy.newPath);
  }
  const auto target = shadows_.ClosedFileOf(copy.newPath);
  if (!target || target->original) {
    throw std::logic_error("the copy into '" + copy.newPath + "' has no file of the run's own to write");
  }
  pending.target = target->path;
  shadows_.NoteConvertedFrom(copy.newPath, copy.oldPath);
  const std::int64_t records = pending.records;
  auto taken = std::make_shared<const PendingCopy>(std::move(pending));
  Track(copy.newPath, *taken);
  pending_[copy.newPath] = std::move(taken);
  return records;
}

std::optional<std::uint64_t> StagedChange::RegularLength(const std::optional<FileStatus>& status) {
  if (!status || status->kind != FileStatus::Kind::kRegular) return std::nullopt;
  return status->length;
}

void StagedChange::Track(const std::string& name, const PendingCopy& copy) {
  if (!copy.sourceName.empty()) readersOf_[copy.sourceName].insert(name);
  ++usesOf_[copy.source];
}

void StagedChange::Untrack(const std::string& name, const PendingCopy& copy) {
  if (const auto readers = readersOf_.find(copy.sourceName); readers != readersOf_.end()) {
    readers->second.erase(name);
    if (readers->second.empty()) readersOf_.erase(readers);
  }
  if (const auto uses = usesOf_.find(copy.source); uses != usesOf_.end() && --uses->second == 0) usesOf_.erase(uses);
}

bool StagedChange::CopiesRead(const std::string& path) const { return readersOf_.contains(path); }

void StagedChange::MakeCopiesReading(const std::string& path) {
  const auto found = readersOf_.find(path);
  if (found == readersOf_.end()) return;
  const std::vector<std::string> readers(found->second.begin(), found->second.end());
  for (const std::string& name : readers) Make(name);
}

void StagedChange::Release(const std::string& source) {
  if (!keptFiles_.contains(source)) return;
  if (usesOf_.contains(source)) return;
  shadows_.Store().Remove(source);
  keptFiles_.erase(source);
}

void StagedChange::Drop(const std::string& path) {
  const auto copy = pending_.find(path);
  if (copy == pending_.end()) return;
  const std::string source = copy->second->source;
  Untrack(path, *copy->second);
  pending_.erase(copy);
  Release(source);
}

void StagedChange::Write(const PendingCopy& copy, bool final, RecordBlocks& blocks) {
  ShadowStore& store = shadows_.Store();
  if (final && commitCopies_ == CommitCopies::kLengthOnly) {
    const Byte last{0};
    store.OpenOnDisk(copy.target, OpenMode::kCreateNew)
        ->WriteAt(static_cast<std::uint64_t>(copy.records) * copy.NewLength() - 1, ConstByteSpan(&last, 1));
    return;
  }
  // The maps run as one, with their own buffers: copies made at once share no state.
  RecordMapper map = copy.steps.front().map;
  std::size_t length = copy.steps.front().newLength;
  for (std::size_t i = 1; i < copy.steps.size(); ++i) {
    map = ChainMappers(std::move(map), length, copy.steps[i].map);
    length = copy.steps[i].newLength;
  }
  // A copy made for the commit goes to the disk, where the commit wants it; one made earlier
  // may stay in memory.
  const std::unique_ptr<File> in = store.Open(copy.source, OpenMode::kRead);
  const std::unique_ptr<File> out =
      final ? store.OpenOnDisk(copy.target, OpenMode::kCreateNew) : store.Open(copy.target, OpenMode::kCreate);
  MapRecords(*in, copy.records, copy.sourceLength, *out, length, map, blocks);
  // A copy made for the commit is flushed next: the disk can start on it while the next
  // copies are made. (An intermediate file is not: it may be deleted before it is written.)
  if (final) out->StartWriteBack();
}

void StagedChange::Make(const std::string& path) {
  const auto entry = pending_.find(path);
  if (entry == pending_.end()) return;
  const std::shared_ptr<const PendingCopy> copy = std::move(entry->second);
  Untrack(path, *copy);
  pending_.erase(entry);
  Write(*copy, false, blocks_);
  shadows_.Written(path);
  Release(copy->source);
}

std::uint64_t StagedChange::SpaceStillNeeded() const {
  constexpr std::uint64_t kBlock = 4096;
  const auto blocks = [](std::uint64_t bytes) { return (bytes + kBlock - 1) / kBlock * kBlock; };
  std::uint64_t needed = 0;
  for (const auto& [path, copy] : pending_) needed += blocks(static_cast<std::uint64_t>(copy->records) * copy->NewLength());
  for (const auto& [path, bytes] : shadows_.Store().MemoryFileLengths()) {
    if (!keptFiles_.contains(path)) needed += blocks(bytes);
  }
  return needed;
}

std::size_t StagedChange::FilesStillToWrite() const {
  std::size_t files = pending_.size();
  for (const auto& [path, bytes] : shadows_.Store().MemoryFileLengths()) {
    if (!keptFiles_.contains(path)) ++files;
  }
  return files;
}

std::vector<CommitOperation> StagedChange::TakeOperations() {
  ShadowStore& store = shadows_.Store();
  std::vector<std::shared_ptr<const PendingCopy>> copies;
  for (auto& [path, copy] : pending_) {
    store.Vacate(copy->target);  // the copy creates it on the disk
    copies.push_back(std::move(copy));
    shadows_.Written(path);  // just below, or the run fails
  }
  pending_.clear();
  readersOf_.clear();
  usesOf_.clear();
  // The largest first, so that the threads end together.
  std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) {
    return a->records * static_cast<std::int64_t>(a->NewLength()) > b->records * static_cast<std::int64_t>(b->NewLength());
  });
  // Beside the copies, the files held in memory go to the disk, each under its name (not
  // those kept for the copies, which go once they are made).
  std::vector<std::string> inMemory = store.FilesInMemory();
  std::erase_if(inMemory, [this](const std::string& path) { return keptFiles_.contains(path); });
  // Each copy reads a file nothing changes any more and writes its own shadow file.
  // Each thread takes buffers from the pool and gives them back for the next copy.
  std::mutex poolLock;
  std::vector<std::unique_ptr<RecordBlocks>> pool;
  pool.push_back(std::make_unique<RecordBlocks>(std::move(blocks_)));
  RunInParallel(copies.size() + inMemory.size(), threads_, [&](std::size_t i) {
    if (i >= copies.size()) {
      store.SettleOne(inMemory[i - copies.size()]);
      return;
    }
    std::unique_ptr<RecordBlocks> blocks;
    {
      const std::lock_guard<std::mutex> lock(poolLock);
      if (pool.empty()) {
        blocks = std::make_unique<RecordBlocks>();
      } else {
        blocks = std::move(pool.back());
        pool.pop_back();
      }
    }
    Write(*copies[i], true, *blocks);
    const std::lock_guard<std::mutex> lock(poolLock);
    pool.push_back(std::move(blocks));
  });
  for (const auto& copy : copies) Release(copy->source);
  store.Settled();
  return shadows_.TakeOperations();
}

std::optional<std::uint64_t> StagedChange::LengthOf(const std::string& path) {
  if (const auto copy = pending_.find(path); copy != pending_.end()) {
    return static_cast<std::uint64_t>(copy->second->records) * copy->second->NewLength();
  }
  const std::optional<FileStatus> status = shadows_.Status(path);
  if (!status) return std::nullopt;
  return status->length;
}

bool StagedChange::Exists(const std::string& path) { return shadows_.Exists(path); }

void StagedChange::Tell(FileEvent event) const {
  if (listener_ == nullptr) return;
  const auto inFolder = [this](const std::string& path) {
    return path.starts_with(folder_) ? path.substr(folder_.size()) : path;
  };
  event.file = inFolder(event.file);
  if (!event.from.empty()) event.from = inFolder(event.from);
  listener_->FileChanged(event);
}

void StagedChange::BeforeReading(const std::string& path) { Make(path); }

void StagedChange::BeforeChanging(const std::string& path) {
  Make(path);
  MakeCopiesReading(path);
}

RecordFile StagedChange::ReadRecords(const std::string& path, std::size_t recordLength) {
  BeforeReading(path);
  if (shadows_.Exists(path)) {
    Tell({FileEventKind::kRead, path});
    return RecordFile(shadows_.Open(path, OpenMode::kRead), recordLength);
  }
  Tell({FileEventKind::kCreatedEmpty, path});
  return RecordFile(shadows_.Open(path, OpenMode::kCreate), recordLength);
}

std::int64_t StagedChange::CopyNow(const RecordCopy& copy, const RecordMapper& map) {
  BeforeReading(copy.oldPath);
  std::unique_ptr<File> in;
  std::int64_t count = 0;
  if (shadows_.Exists(copy.oldPath)) {
    in = shadows_.Open(copy.oldPath, OpenMode::kRead);
    count = static_cast<std::int64_t>(in->Length() / copy.oldLength);
  }
  if (copy.count == CountWidth::k16) CheckCount16(count, copy.oldPath);
  if (count == 0) {
    if (!shadows_.Exists(copy.newPath)) shadows_.Open(copy.newPath, OpenMode::kCreate);
    return 0;
  }
  BeforeChanging(copy.newPath);
  if (copy.oldPath == copy.newPath) {
    in.reset();  // a handle of the name would see the new bytes
    if (shadows_.IsOriginal(copy.newPath)) {
      // The original stays as it is until the commit: its records, and a partial last
      // record after them, go to a new shadow file with its permissions.
      const std::unique_ptr<File> original = shadows_.Store().Open(copy.oldPath, OpenMode::kRead);
      const std::unique_ptr<File> out = shadows_.Open(copy.newPath, OpenMode::kReplace);
      MapRecords(*original, count, copy.oldLength, *out, copy.newLength, map, blocks_);
      CopyBytes(*original, static_cast<std::uint64_t>(count) * copy.oldLength, *out);
    } else {
      // The run's own file: each block of records is read before it is written over, and
      // whatever follows the records stays.
      const std::unique_ptr<File> file = shadows_.Open(copy.newPath, OpenMode::kCreate);
      MapRecords(*file, count, copy.oldLength, *file, copy.newLength, map, blocks_);
    }
    return count;
  }
  // A new file takes the permissions of the file it is converted from; one that exists keeps
  // its own, and whatever bytes it holds beyond the converted records.
  if (!shadows_.Exists(copy.newPath)) shadows_.NoteConvertedFrom(copy.newPath, copy.oldPath);
  const std::unique_ptr<File> out = shadows_.Open(copy.newPath, OpenMode::kCreate);
  MapRecords(*in, count, copy.oldLength, *out, copy.newLength, map, blocks_);
  return count;
}

std::int64_t StagedChange::Convert(const RecordCopy& copy, const RecordMapper& map) {
  return Convert(copy, map, false);
}

std::int64_t StagedChange::Convert(const RecordCopy& copy, const RecordMapper& map, bool newTold) {
  // The old file as the copy finds it (a copy still pending counted as made), and the status
  // of the file on disk that holds its bytes when none is pending.
  std::optional<FileStatus> oldStatus;
  std::optional<std::uint64_t> old;
  if (const auto earlier = pending_.find(copy.oldPath); earlier != pending_.end()) {
    old = static_cast<std::uint64_t>(earlier->second->records) * earlier->second->NewLength();
  } else if ((oldStatus = shadows_.Status(copy.oldPath))) {
    old = oldStatus->length;
  }
  const bool inPlace = copy.newPath == copy.oldPath;
  const bool newExisted = newTold || (inPlace ? old.has_value() : shadows_.Exists(copy.newPath));
  const std::uint64_t oldLength = old.value_or(0);
  const std::optional<std::int64_t> deferred = Defer(copy, map, oldStatus);
  const std::int64_t records = deferred ? *deferred : CopyNow(copy, map);
  const auto whole = static_cast<std::int64_t>(oldLength / copy.oldLength);
  if (whole == 0) {
    Tell({newExisted ? FileEventKind::kRead : FileEventKind::kCreatedEmpty, copy.newPath});
  } else if (inPlace) {
    Tell({FileEventKind::kRewritten, copy.newPath});
  } else {
    Tell({FileEventKind::kConverted, copy.newPath, copy.oldPath, whole, oldLength % copy.oldLength});
  }
  return records;
}

void StagedChange::GuardedConvert(const RecordCopy& copy, const RecordMapper& map) {
  BeforeReading(copy.newPath);
  if (!shadows_.Exists(copy.newPath)) {
    // A missing new file holds no record: the conversion makes it, or it is created empty.
    Tell({FileEventKind::kCreatedEmpty, copy.newPath});
    if (!shadows_.Exists(copy.oldPath)) {
      shadows_.Open(copy.newPath, OpenMode::kCreate);
      return;
    }
    Convert(copy, map, true);
    Remove(copy.oldPath);
    return;
  }
  bool convert = false;
  {
    RecordFile newRecords = ReadRecords(copy.newPath, copy.newLength);
    const std::int64_t newCount = copy.count == CountWidth::k16 ? newRecords.Count16() : newRecords.Count();
    const bool oldExists = shadows_.Exists(copy.oldPath);
    convert = newCount == 0 && oldExists;
    if (newCount > 0) Tell({FileEventKind::kKept, copy.newPath, oldExists ? copy.oldPath : std::string(), newCount});
  }
  if (!convert) return;
  Convert(copy, map);
  Remove(copy.oldPath);
}

void StagedChange::ReplaceRecords(const std::string& path, std::size_t recordLength,
                                  std::span<const RecordChange> changes) {
  BeforeChanging(path);
  const std::unique_ptr<File> file = shadows_.Open(path, OpenMode::kCreate);
  for (const RecordChange& change : changes) {
    file->WriteAt(static_cast<std::uint64_t>(change.number - 1) * recordLength, change.bytes.first(recordLength));
  }
  Tell({FileEventKind::kRewritten, path});
}

void StagedChange::Remove(const std::string& path) {
  // A copy not made yet is never made: its shadow file is still empty.
  Drop(path);
  if (!CopiesRead(path)) {
    shadows_.Remove(path);
  } else {
    // The shadow file that pending copies read is kept for them under another name.
    const std::string kept = path + ".kept-" + std::to_string(++keptCount_) + std::string(kShadowSuffix);
    shadows_.RemoveKeepingFile(path, kept);
    keptFiles_.insert(kept);
    const std::set<std::string> readers = readersOf_.at(path);
    for (const std::string& name : readers) {
      std::shared_ptr<const PendingCopy>& copy = pending_.at(name);
      auto moved = std::make_shared<PendingCopy>(*copy);
      moved->source = kept;
      moved->sourceName.clear();  // nothing reaches the kept file by a name any more
      Untrack(name, *copy);
      Track(name, *moved);
      copy = std::move(moved);
    }
  }
  Tell({FileEventKind::kRemoved, path});
}

}  // namespace du
