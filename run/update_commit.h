// The end of a run: the files the stages produced beside the dossier's files become its
// files all at once, and the header is stamped with version 171. And the start of the next
// run, when that end was interrupted: it is finished from the commit journal.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "run/commit_journal.h"
#include "conversions/dossier.h"
#include "run/staged_change.h"
#include "records/record_file.h"

namespace du {

// What a commit put in place: the files it wrote (new or replacing an old one) with their
// bytes, and the files it removed.
struct CommitCounts {
  int filesConverted = 0;
  int filesRemoved = 0;
  std::uint64_t bytesWritten = 0;
};

// Told by the driver where a backup of the dossier can be taken (RunSettings::commitWatch).
class CommitWatch {
 public:
  virtual ~CommitWatch() = default;
  // Just before the commit journal is written, while no file of the dossier has changed:
  // `leaving` names the files of the folder that the commit replaces or removes, which lose
  // their names and are never written again; `runFiles` names the run's own files in the
  // folder (its shadow files), which are none of the dossier's. Returns where the backup it
  // made waits for its final name, which the journal then keeps. A throw ends the run, the
  // dossier unchanged.
  virtual std::optional<JournalBackup> BeforeJournal(const std::set<std::string>& leaving,
                                                     const std::set<std::string>& runFiles) = 0;
  // The journal is written: the update completes, in this run or the next. Also told when the
  // writing of the journal failed after the journal took its name.
  virtual void JournalWritten() = 0;
  // Instead of the two above, in a run that finishes an interrupted update, once its journal
  // is known to be this dossier's and before anything changes: `made` is the backup that the
  // interrupted run made, as its journal keeps it (none when it made none).
  virtual void BeforeFinishing(const std::optional<JournalBackup>& made) = 0;
};

// The commit journal of the dossier: "S-VRN_NM." & DossierCode & ".dossier-update-commit".
std::string CommitJournalPath(const Dossier& dossier);

// The journal's start, taken when the stages start: the header record as read at start-up.
CommitJournal StartCommitJournal(Dossier& dossier);

// What the update may take beyond the files it writes (the folder's entries, the journal, the
// stamped header's copy), for a dossier whose folder ends up holding `files` files: the check
// and the update add it alike.
std::uint64_t SpaceMargin(std::size_t files);

// The refusal of an update that needs `needed` bytes of free space in `folder` where `free`
// are free, in the words the check uses too.
std::string TooLittleSpaceMessage(const std::string& folder, std::uint64_t needed, std::uint64_t free);

// The refusal of an update that makes `needed` new files in `folder` where its file system can
// take `free` more.
std::string TooFewFileNamesMessage(const std::string& folder, std::uint64_t needed, std::uint64_t free);
// The files the update makes beyond those it writes: the journal, its temporary file, the
// stamped header's copy.
inline constexpr std::uint64_t kCommitFiles = 3;

// Refuses the commit, before it writes anything, when the disk of the dossier has less free
// space than the files still to be written take (where its file system tells).
// Gives the files the stages wrote their owners and permissions, flushes them, writes the
// journal with the fingerprints of the files it names, applies it, publishes the header
// stamped with version 171 (read through `header`, open and locked by the driver) and
// removes the journal. The new header, open and locked, goes to `stampedHeader`: the caller
// keeps it until the run ends. `watch` (when given) is told just before and after the journal
// is written. Returns what the commit put in place.
CommitCounts CommitUpdate(Dossier& dossier, StagedChange& change, CommitJournal journal, RecordFile& header,
                          std::unique_ptr<File>& stampedHeader, CommitWatch* watch = nullptr);

// When the dossier holds the journal of an interrupted commit, finishes that commit as
// CommitUpdate does and returns what it put in place: the update is then complete. A
// journal that cannot be read, or that was written for other files than the dossier holds,
// ends the run with nothing changed.
// `watch` (when given) is told once the journal is known to be the dossier's, before
// anything changes.
std::optional<CommitCounts> FinishInterruptedUpdate(Dossier& dossier, RecordFile& header,
                                                    std::unique_ptr<File>& stampedHeader, CommitWatch* watch = nullptr);

}  // namespace du
