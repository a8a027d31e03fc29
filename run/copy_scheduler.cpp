#include "run/copy_scheduler.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "records/record_copy.h"
#include "records/record_file.h"
#include "base/run_in_parallel.h"

namespace du {

CopyScheduler::CopyScheduler(OverlayFileSystem& overlay, unsigned threads, CommitCopies commitCopies)
    : FileSystemWrapper(overlay),
      overlay_(overlay),
      disk_(overlay.Disk()),
      threads_(disk_.Capabilities().threadSafe ? std::max(threads, 1U) : 1U),
      commitCopies_(commitCopies) {}

std::optional<std::int64_t> CopyScheduler::Defer(const RecordCopy& copy, const RecordMapper& map) {
  if (!copy.mapsRecordsOnly || overlay_.IsPrivate(copy.newPath)) return std::nullopt;
  const bool inPlace = copy.oldPath == copy.newPath;
  if (inPlace && copy.oldLength != copy.newLength) return std::nullopt;
  const auto old = overlay_.ClosedFileOf(copy.oldPath);
  if (!old) return std::nullopt;  // missing, private to the run, or open: an open handle could still change it

  // Where the old records are read from when the copy is made.
  PendingCopy pending;
  if (const auto earlier = pending_.find(copy.oldPath); earlier != pending_.end()) {
    // The old file's own copy is not made yet: the two maps run as one.
    if (earlier->second->NewLength() != copy.oldLength) return std::nullopt;
    pending = *earlier->second;
    pending.steps.push_back({map, copy.newLength});
  } else if (old->original) {
    // An original stays on disk as it is until the commit.
    const std::uint64_t length = disk_.Open(old->path, OpenMode::kRead)->Length();
    // An edit in place keeps a trailing partial record, which a pending copy does not hold.
    if (inPlace && length % copy.oldLength != 0) return std::nullopt;
    pending = {old->path, "", copy.oldLength, static_cast<std::int64_t>(length / copy.oldLength), {{map, copy.newLength}}, ""};
  } else if (!inPlace) {
    // The run's own file: its shadow file is kept as it is until the copy is made.
    const std::uint64_t length = disk_.Open(old->path, OpenMode::kRead)->Length();
    pending = {old->path, copy.oldPath, copy.oldLength, static_cast<std::int64_t>(length / copy.oldLength),
               {{map, copy.newLength}}, ""};
  } else {
    return std::nullopt;
  }
  // No records, or too many to count: the caller's own path says what happens then.
  if (pending.records == 0 || (copy.count == CountWidth::k16 && pending.records > kMaxCount16)) return std::nullopt;

  if (inPlace) {
    // The name takes an empty shadow file with its permissions; the records come later.
    if (old->original) overlay_.Open(copy.newPath, OpenMode::kReplace);
  } else if (Exists(overlay_, copy.newPath)) {
    // The new file must be the run's own and empty, as publishing the copy over it would
    // leave nothing of it but its permissions.
    const auto target = overlay_.ClosedFileOf(copy.newPath);
    if (!target || target->original || pending_.contains(copy.newPath) || CopiesRead(copy.newPath) ||
        disk_.Open(target->path, OpenMode::kRead)->Length() != 0) {
      return std::nullopt;
    }
  } else {
    overlay_.Open(copy.newPath, OpenMode::kCreate);
  }
  const auto target = overlay_.ClosedFileOf(copy.newPath);
  if (!target || target->original) {
    throw std::logic_error("the copy into '" + copy.newPath + "' has no file of the run's own to write");
  }
  pending.target = target->path;
  overlay_.NoteConvertedFrom(copy.newPath, copy.oldPath);
  const std::int64_t records = pending.records;
  pending_[copy.newPath] = std::make_shared<const PendingCopy>(std::move(pending));
  return records;
}

bool CopyScheduler::CopiesRead(const std::string& path) const {
  return std::any_of(pending_.begin(), pending_.end(),
                     [&path](const auto& entry) { return entry.second->sourceName == path; });
}

void CopyScheduler::MakeCopiesReading(const std::string& path) {
  std::vector<std::string> readers;
  for (const auto& [name, copy] : pending_) {
    if (copy->sourceName == path) readers.push_back(name);
  }
  for (const std::string& name : readers) Make(name);
}

void CopyScheduler::Release(const std::string& source) {
  if (!keptFiles_.contains(source)) return;
  const bool stillRead =
      std::any_of(pending_.begin(), pending_.end(), [&source](const auto& entry) { return entry.second->source == source; });
  if (stillRead) return;
  disk_.Remove(source);
  keptFiles_.erase(source);
}

void CopyScheduler::Drop(const std::string& path) {
  const auto copy = pending_.find(path);
  if (copy == pending_.end()) return;
  const std::string source = copy->second->source;
  pending_.erase(copy);
  Release(source);
}

void CopyScheduler::Write(const PendingCopy& copy, bool final) {
  if (final && commitCopies_ == CommitCopies::kLengthOnly) {
    const Byte last{0};
    disk_.Open(copy.target, OpenMode::kCreate)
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
  const std::unique_ptr<File> in = disk_.Open(copy.source, OpenMode::kRead);
  const std::unique_ptr<File> out = disk_.Open(copy.target, OpenMode::kCreate);
  MapRecords(*in, copy.records, copy.sourceLength, *out, length, map);
  // A copy made for the commit is flushed next: the disk can start on it while the next
  // copies are made. (An intermediate file is not: it may be deleted before it is written.)
  if (final) out->StartWriteBack();
}

void CopyScheduler::Make(const std::string& path) {
  const auto entry = pending_.find(path);
  if (entry == pending_.end()) return;
  const std::shared_ptr<const PendingCopy> copy = std::move(entry->second);
  pending_.erase(entry);
  Write(*copy, false);
  Release(copy->source);
}

std::vector<CommitOperation> CopyScheduler::TakeOperations() {
  std::vector<std::shared_ptr<const PendingCopy>> copies;
  for (auto& [path, copy] : pending_) copies.push_back(std::move(copy));
  pending_.clear();
  // The largest first, so that the threads end together.
  std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) {
    return a->records * static_cast<std::int64_t>(a->NewLength()) > b->records * static_cast<std::int64_t>(b->NewLength());
  });
  // Each copy reads a file nothing changes any more and writes its own shadow file.
  RunInParallel(copies.size(), threads_, [&](std::size_t i) { Write(*copies[i], true); });
  for (const auto& copy : copies) Release(copy->source);
  return overlay_.TakeOperations();
}

std::optional<std::uint64_t> CopyScheduler::LengthOf(const std::string& path) {
  if (const auto copy = pending_.find(path); copy != pending_.end()) {
    return static_cast<std::uint64_t>(copy->second->records) * copy->second->NewLength();
  }
  if (!Exists(overlay_, path)) return std::nullopt;
  return overlay_.Open(path, OpenMode::kRead)->Length();
}

std::unique_ptr<File> CopyScheduler::Open(const std::string& path, OpenMode mode) {
  Make(path);
  if (mode != OpenMode::kRead) MakeCopiesReading(path);
  return overlay_.Open(path, mode);
}

std::optional<FileStatus> CopyScheduler::Status(const std::string& path) {
  std::optional<FileStatus> status = overlay_.Status(path);
  if (const auto copy = pending_.find(path); status && copy != pending_.end()) {
    status->length = static_cast<std::uint64_t>(copy->second->records) * copy->second->NewLength();
  }
  return status;
}

void CopyScheduler::Remove(const std::string& path) {
  // A copy not made yet is never made: its shadow file is still empty.
  Drop(path);
  if (!CopiesRead(path)) return overlay_.Remove(path);
  // The shadow file that pending copies read is kept for them under another name.
  const std::string kept = path + ".kept-" + std::to_string(++keptCount_) + std::string(kShadowSuffix);
  overlay_.RemoveKeepingFile(path, kept);
  keptFiles_.insert(kept);
  for (auto& [name, copy] : pending_) {
    if (copy->sourceName != path) continue;
    auto moved = std::make_shared<PendingCopy>(*copy);
    moved->source = kept;
    moved->sourceName.clear();  // nothing reaches the kept file by a name any more
    copy = std::move(moved);
  }
}

void CopyScheduler::Rename(const std::string& from, const std::string& to) {
  if (from != to && Exists(overlay_, from)) {
    Make(from);
    MakeCopiesReading(from);
    MakeCopiesReading(to);
    Drop(to);  // replaced before it was made
  }
  overlay_.Rename(from, to);
}

std::int64_t CopyScheduler::Copy(const RecordCopy& copy, const RecordMapper& map) {
  if (const auto records = Defer(copy, map)) return *records;
  return CopyRecords(*this, copy, map);
}

}  // namespace du
