// The commit journal: how the changes of a run become the dossier's files all at once.
//
// When every stage has run, the driver writes the journal beside the header (flushed and
// published), then applies its operations, stamps the header and removes the journal. Each
// operation can be applied again with the same result, so a run that stops anywhere in
// between is finished by the next one from the journal alone. The journal also keeps what
// tells this dossier's data apart from another's (its header record and the fingerprints of
// its exercise and trade-dossier files), so that a journal left beside other data is never
// applied to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/file_system.h"
#include "records/overlay_file_system.h"
#include "records/sha256.h"
#include "layouts/shared_records.h"

namespace du {

inline constexpr std::string_view kCommitJournalSuffix = ".dossier-update-commit";

// The length and SHA-256 of a file's bytes; a missing file counts as an empty one.
struct FileFingerprint {
  std::uint64_t length = 0;
  Sha256Digest digest{};

  bool operator==(const FileFingerprint&) const = default;
};

FileFingerprint FingerprintOf(FileSystem& fs, const std::string& path);

struct CommitJournal {
  HeaderBytes header{};           // record 1 of the header file, as the run read it
  FileFingerprint exercises;      // the exercise file "S-VRN_EX." when the run started
  FileFingerprint tradeDossiers;  // the trade-dossier file "C983_DOS." when the run started
  std::vector<CommitOperation> operations;

  bool operator==(const CommitJournal&) const = default;
};

// The journal's bytes: a versioned text whose last line is the SHA-256 of the rest. File
// names are written as their byte length and their bytes, whatever bytes they hold.
std::string EncodeCommitJournal(const CommitJournal& journal);
// Nothing when the bytes are damaged, of another format version, or name a file outside
// the dossier folder.
std::optional<CommitJournal> DecodeCommitJournal(std::string_view bytes);

// Publishes the journal at `path`: complete and flushed to disk, or not there at all.
void WriteCommitJournal(FileSystem& fs, const std::string& path, const CommitJournal& journal);
// The journal at `path`; nothing when it cannot be decoded.
std::optional<CommitJournal> ReadCommitJournal(FileSystem& fs, const std::string& path);

// Applies the operations in order to the files of `folder`. A replacement whose shadow file
// is gone, or a deletion whose file is gone, was applied before and is skipped.
void ApplyCommitOperations(FileSystem& fs, const std::string& folder, const std::vector<CommitOperation>& operations);

}  // namespace du
