// One dossier's change while the stages of a run make it: what every name holds in the run's
// view (its shadow files, run/shadow_files.h), the copies put off until their result is
// needed, whose permissions each new file takes, the operations that the commit applies, and
// the events that tell whoever listens what each operation did.
//
// The steps call its typed operations (conversions/dossier_change.h) and never see a file
// system. Nothing reaches the dossier's own files before the commit.
//
// A copy whose map reads nothing but the record (a resize, a byte map, a release 17.1
// mapping, an edit in place that reads only the record) is only noted, and made when its new
// file is first read or changed, or when the run commits. The copies of a file converted
// several times in a row then run as one pass over its records, and a file deleted before
// anything reads it is never written. The copies still pending at the commit are made on a
// few threads at once, each reading a file that nothing changes any more and writing its
// own shadow file. A shadow file that pending copies read stays as it is until they are
// made; when its name is deleted first, the file is kept for them under "<name>.kept-N" &
// kShadowSuffix and removed once the last of them is made.
//
// Every produced file is written once, into its shadow file, and renamed once, at the
// commit: there is no temporary file of its own, since nothing of the stages is seen before
// the commit anyway.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversions/dossier_change.h"
#include "conversions/step_events.h"
#include "records/file_system.h"
#include "records/record_copy.h"
#include "records/record_map.h"
#include "run/shadow_files.h"

namespace du {

// How the copies still pending at the commit are made.
enum class CommitCopies {
  kWhole,       // every record mapped and written
  kLengthOnly,  // a dry run, which needs the length of each file and never its bytes: only
                // the last byte is written, and nothing is read
};

class StagedChange final : public DossierChange {
 public:
  // `disk`: the dossier's folder (or a dry run of it), where the originals are read and the
  // shadow files written. `threads`: how many copies may be made at once at the commit; one
  // whatever it says when the files of `disk` may not be used from several threads at once
  // (its Capabilities().threadSafe). `listener` (none: nobody) hears every operation's event,
  // each file named by its name inside `folder`. `memory`: how much of the run's own files
  // may stay in memory until the commit, `held` the originals the run holds open
  // (run/shadow_store.h).
  StagedChange(FileSystem& disk, std::string folder, unsigned threads, CommitCopies commitCopies,
               StepListener* listener, MemoryBudget memory = {}, const HeldFiles* held = nullptr);
  StagedChange(const StagedChange&) = delete;
  StagedChange& operator=(const StagedChange&) = delete;

  RecordFile ReadRecords(const std::string& path, std::size_t recordLength) override;
  std::int64_t Convert(const RecordCopy& copy, const RecordMapper& map) override;
  void GuardedConvert(const RecordCopy& copy, const RecordMapper& map) override;
  void ReplaceRecords(const std::string& path, std::size_t recordLength,
                      std::span<const RecordChange> changes) override;
  void Remove(const std::string& path) override;
  bool Exists(const std::string& path) override;
  std::optional<std::uint64_t> LengthOf(const std::string& path) override;

  // The space the files still to be written take on the disk (pending copies, files held in
  // memory), each in whole blocks of 4 KiB: what TakeOperations needs free.
  std::uint64_t SpaceStillNeeded() const;
  // How many files those are.
  std::size_t FilesStillToWrite() const;
  // Makes every pending copy, then returns the commit's operations: every replacement
  // first, then every deletion, each name once. A flush after this call holds every shadow
  // file whole; from here on the shadow files are the commit's.
  std::vector<CommitOperation> TakeOperations();
  // The original file whose owner, group and permissions the run's file of this name takes
  // (see ShadowFiles::PermissionSourceOf).
  std::string PermissionSourceOf(const std::string& path) { return shadows_.PermissionSourceOf(path); }
  // The open file of an original the run holds for its lease, or none.
  File* HeldFile(const std::string& path) const { return shadows_.Store().HeldFile(path); }

 private:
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

  // Takes on a copy from an untouched original file, or from a file whose own copy is still
  // pending (the maps then run as one), or from a closed file of the run's own, into a new
  // file that is the run's own and empty (or into the same file, for an edit in place of a
  // whole number of records). Returns the number of records the new file will hold, or
  // nothing when the copy is to be made now: the copy does not map records only, a file it
  // concerns is open, or the old file holds no record or more than its count can hold.
  // `oldStatus`: the status of the file that holds the old file's bytes, when no copy of it is
  // pending.
  std::optional<std::int64_t> Defer(const RecordCopy& copy, const RecordMapper& map,
                                    const std::optional<FileStatus>& oldStatus);
  // The length of a file on disk, by its status; nothing when it is missing or no regular
  // file (the copy is then made at once, and its open says why it fails).
  static std::optional<std::uint64_t> RegularLength(const std::optional<FileStatus>& status);
  // Convert, the new file already told of (`newTold`: as opened, so that a conversion with
  // no whole record tells it read).
  std::int64_t Convert(const RecordCopy& copy, const RecordMapper& map, bool newTold);
  // Makes the copy now, into the new file's shadow file.
  std::int64_t CopyNow(const RecordCopy& copy, const RecordMapper& map);
  // What a step is about to read, or change: the pending copies it concerns are made first.
  void BeforeReading(const std::string& path);
  void BeforeChanging(const std::string& path);

  // Makes the pending copy of `path`, if it has one.
  void Make(const std::string& path);
  // `final`: the copy is made for the commit, which flushes it next.
  void Write(const PendingCopy& copy, bool final, RecordBlocks& blocks);
  // Notes, and forgets, what the pending copy of `name` reads.
  void Track(const std::string& name, const PendingCopy& copy);
  void Untrack(const std::string& name, const PendingCopy& copy);
  // Whether pending copies read the shadow file of `path`; making them, before it changes.
  bool CopiesRead(const std::string& path) const;
  void MakeCopiesReading(const std::string& path);
  // Forgets the pending copy of `path`, which is not to be made.
  void Drop(const std::string& path);
  // Removes a kept file that no pending copy reads any more.
  void Release(const std::string& source);

  void Tell(FileEvent event) const;

  ShadowFiles shadows_;
  std::string folder_;
  unsigned threads_;
  CommitCopies commitCopies_;
  StepListener* listener_;
  std::map<std::string, std::shared_ptr<const PendingCopy>> pending_;  // by new name
  std::map<std::string, std::set<std::string>> readersOf_;  // a name -> the pending copies reading its shadow file
  std::map<std::string, int> usesOf_;                       // a file on disk -> how many pending copies read it
  std::set<std::string> keptFiles_;
  int keptCount_ = 0;
  RecordBlocks blocks_;  // the buffers of the copies made on the stages' thread
};

}  // namespace du
