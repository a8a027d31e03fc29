// The copies of records that a run puts off until their result is needed.
//
// A copy whose map reads nothing but the record (a resize, a byte map, a release 17.1
// mapping, an edit in place that reads only the record) is only noted, and made when its new
// file is first opened or renamed, or when the run commits. The copies of a file converted
// several times in a row then run as one pass over its records, and a file deleted before
// anything reads it is never written. The copies still pending at the commit are made on a
// few threads at once, each reading a file that nothing changes any more and writing its
// own shadow file.
//
// The scheduler is owned by the run and works in front of its overlay: every operation of
// the stages passes through it, and it makes or forgets the copies an operation concerns
// before handing the operation on. A shadow file that pending copies read stays as it is
// until they are made; when its name is deleted first, the file is kept for them under
// "<name>.kept-N" & kShadowSuffix and removed once the last of them is made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversions/dossier.h"
#include "records/file_system.h"
#include "records/forwarding_file.h"
#include "run/overlay_file_system.h"
#include "records/record_map.h"

namespace du {

// How the copies still pending at the commit are made.
enum class CommitCopies {
  kWhole,       // every record mapped and written
  kLengthOnly,  // a dry run, which needs the length of each file and never its bytes: only
                // the last byte is written, and nothing is read
};

// The operations it does not name here pass on to the overlay as they are.
class CopyScheduler final : public FileSystemWrapper, public RecordCopier {
 public:
  // `threads`: how many copies may be made at once at the commit; one whatever it says when
  // the files of the overlay's disk may not be used from several threads at once (its
  // Capabilities().threadSafe).
  CopyScheduler(OverlayFileSystem& overlay, unsigned threads, CommitCopies commitCopies = CommitCopies::kWhole);
  CopyScheduler(const CopyScheduler&) = delete;
  CopyScheduler& operator=(const CopyScheduler&) = delete;

  // Copies the records of `copy` now, through this scheduler, or takes the copy on (see
  // Defer) to make it when its result is first needed. Returns the number of records the
  // new file holds, or will hold.
  std::int64_t Copy(const RecordCopy& copy, const RecordMapper& map) override;

  // Makes every pending copy, then returns the overlay's commit operations: a flush after
  // this call holds every shadow file whole.
  std::vector<CommitOperation> TakeOperations();
  // The run's overlay, behind this scheduler.
  OverlayFileSystem& Overlay() { return overlay_; }

  // The length of a name in the run's view, its pending copy counted as made; nothing when
  // the name is missing. Makes no copy.
  std::optional<std::uint64_t> LengthOf(const std::string& path);

  // Makes the pending copy of `path` first, and of every pending copy that reads `path` when
  // it is opened for writing.
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  // The overlay's status; a name whose copy is pending has the length the copy gives it,
  // and the copy is not made (so its time is the empty file's until it is).
  std::optional<FileStatus> Status(const std::string& path) override;
  // A pending copy of `path` is dropped, never made; a file pending copies read is kept for them.
  void Remove(const std::string& path) override;
  // The copies `from` and `to` concern are made (or dropped, for `to`) first.
  void Rename(const std::string& from, const std::string& to) override;

 private:
  // Takes on a copy from an untouched original file, or from a file whose own copy is still
  // pending (the maps then run as one), or from a closed file of the run's own, into a new
  // file that is the run's own and empty (or into the same file, for an edit in place of a
  // whole number of records). Returns the number of records the new file will hold, or
  // nothing when the caller is to copy now: the copy does not map records only, a file it
  // concerns is open, or the old file holds no record or more than its count can hold.
  std::optional<std::int64_t> Defer(const RecordCopy& copy, const RecordMapper& map);

  // A copy taken on and not made yet: the records of a file on disk that nothing changes
  // before the copy is made, mapped by each step in turn.
  struct PendingCopy {
    std::string source;      // an original file, a shadow file, or a file kept for copies
    std::string sourceName;  // the name whose shadow file `source` is; "" for the others
    std::size_t sourceLength;
    std::int64_t records;
    struct Step {
      RecordMapper map;  // reads only the record and keeps no state: copies may run at once
      std::size_t newLength;
    };
    std::vector<Step> steps;
    std::string target;  // the shadow file of the new name, empty until the copy is made
    std::size_t NewLength() const { return steps.back().newLength; }
  };

  // Makes the pending copy of `path`, if it has one.
  void Make(const std::string& path);
  // `final`: the copy is made for the commit, which flushes it next.
  void Write(const PendingCopy& copy, bool final);
  // Whether pending copies read the shadow file of `path`; making them, before it changes.
  bool CopiesRead(const std::string& path) const;
  void MakeCopiesReading(const std::string& path);
  // Forgets the pending copy of `path`, which is not to be made.
  void Drop(const std::string& path);
  // Removes a kept file that no pending copy reads any more.
  void Release(const std::string& source);

  OverlayFileSystem& overlay_;
  FileSystem& disk_;
  unsigned threads_;
  CommitCopies commitCopies_;
  std::map<std::string, std::shared_ptr<const PendingCopy>> pending_;  // by new name
  std::set<std::string> keptFiles_;
  int keptCount_ = 0;
};

}  // namespace du
