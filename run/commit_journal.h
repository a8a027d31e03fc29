// The commit journal: how the changes of a run become the dossier's files all at once.
//
// When every stage has run, the driver writes the journal beside the header (flushed and
// published), then applies its operations, stamps the header and removes the journal. Each
// operation can be applied again with the same result, so a run that stops anywhere in
// between is finished by the next one from the journal alone. The journal also keeps what
// tells this dossier's files apart from any others (its header record, and the length,
// modification time and identity of every file its operations read, replace or delete, and
// of the exercise and trade-dossier files), so that a journal left beside other files, such
// as a backup restored meanwhile, is never applied to them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <set>
#include <vector>

#include "records/file_system.h"
#include "run/shadow_files.h"
#include "layouts/shared_records.h"

namespace du {

inline constexpr std::string_view kCommitJournalSuffix = ".dossier-update-commit";

// What a name of the dossier folder held when the journal was written: a regular file's
// status, or nothing when the name was free.
using FileFingerprint = std::optional<FileStatus>;

// Where the run's backup waits for its final name (--backup): the backup folder as the run
// named it (ending with a separator), the work folder's name in it, and the final name it is
// to take. A run that finishes the commit gives it that name, so that the backup of the
// dossier as it was outlives any interruption once the journal is written.
struct JournalBackup {
  std::string folder;
  std::string workName;
  std::string finalName;

  bool operator==(const JournalBackup&) const = default;
};

struct CommitJournal {
  HeaderBytes header{};  // record 1 of the header file, as the run read it
  std::optional<JournalBackup> backup;  // the run's backup, when it made one
  // Every file the operations read, replace or delete (shadow files by their own names),
  // and the exercise and trade-dossier files, by name inside the folder.
  std::map<std::string, FileFingerprint> files;
  std::vector<CommitOperation> operations;

  bool operator==(const CommitJournal&) const = default;
};

// The journal's bytes: a versioned text whose last line is the SHA-256 of the rest. File
// names are written as their byte length and their bytes, whatever bytes they hold.
// Version 2 fingerprints files by status; a journal of version 1 is not read. The line of
// the backup is optional: a journal written before it existed reads as one without.
std::string EncodeCommitJournal(const CommitJournal& journal);
// Nothing when the bytes are damaged, of another format version, or name a file outside
// the dossier folder.
std::optional<CommitJournal> DecodeCommitJournal(std::string_view bytes);

// Publishes the journal at `path`: complete and flushed to disk, or not there at all. It
// takes the owner, group and permissions of `permissionSource`, the dossier's header.
void WriteCommitJournal(FileSystem& fs, const std::string& path, const CommitJournal& journal,
                        const std::string& permissionSource);
// The journal at `path`; nothing when it cannot be decoded.
std::optional<CommitJournal> ReadCommitJournal(FileSystem& fs, const std::string& path);

// Applies the operations in order to the files of `folder`. A replacement whose shadow file
// is gone, or a deletion whose file is gone, was applied before and is skipped.
// `partlyApplied`: the operations may have been applied, in part or whole, by a run that
// stopped (each is then done only where it is still to do); false for a first application,
// where every shadow file and every file to delete is there, as the journal found them.
// A replacement of a name in `freeNames` (one the dossier did not hold when the journal was
// written) takes only a free name: a file another program made there meanwhile is never
// replaced, and ends the commit with a FileError naming it.
void ApplyCommitOperations(FileSystem& fs, const std::string& folder, const std::vector<CommitOperation>& operations,
                           bool partlyApplied = true, const std::set<std::string>& freeNames = {});

}  // namespace du
