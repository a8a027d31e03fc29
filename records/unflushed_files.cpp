/*
 * Keeps two tables under one mutex: the paths written since their last flush, and the handles now
 * open on each path. Writes, renames and removals keep the first current, and FlushAll empties it,
 * using the second to choose how each path is flushed.
 */
#include "records/unflushed_files.h"

namespace du {

void UnflushedFiles::Opened(const std::string& path, OpenFile* file) {
  const std::lock_guard lock(mutex_);
  open_.emplace(path, file);
}

// One path may have several handles open, so the entry is matched by pointer and the others stay.
// The loop must stop after the erase, which invalidates its iterator.
void UnflushedFiles::Closed(const std::string& path, OpenFile* file) {
  const std::lock_guard lock(mutex_);
  for (auto [at, end] = open_.equal_range(path); at != end; ++at) {
    if (at->second == file) {
      open_.erase(at);
      break;
    }
  }
}

bool UnflushedFiles::IsOpen(const std::string& path) {
  const std::lock_guard lock(mutex_);
  return open_.contains(path);
}

void UnflushedFiles::Wrote(const std::string& path) {
  const std::lock_guard lock(mutex_);
  written_.insert(path);
}

// Only a path still waiting for its flush passes its place on to the new name.
void UnflushedFiles::Renamed(const std::string& from, const std::string& to) {
  const std::lock_guard lock(mutex_);
  if (written_.erase(from) > 0) written_.insert(to);
}

void UnflushedFiles::Removed(const std::string& path) {
  const std::lock_guard lock(mutex_);
  written_.erase(path);
}

// The mutex is held throughout, so a handle being flushed cannot leave the table midway. For the
// same reason neither Flush() nor `flushClosed` may call back into this list, which would lock the
// mutex twice.
void UnflushedFiles::FlushAll(const std::function<void(const std::string&)>& flushClosed) {
  const std::lock_guard lock(mutex_);
  // A file leaves the list only once it is flushed: a failure leaves it, and the rest, listed.
  for (auto path = written_.begin(); path != written_.end(); path = written_.erase(path)) {
    const auto open = open_.find(*path);
    if (open != open_.end()) {
      open->second->Flush();
    } else {
      flushClosed(*path);
    }
  }
}

}  // namespace du
