/*
 * Stores the renames and deletions that complete an update, and carries them out. Encoding writes
 * lines whose names carry their byte length, and closes them with a SHA-256 of all that precedes;
 * decoding verifies that checksum first, then parses, and returns nothing for bytes that do not
 * fit the format. ApplyCommitOperations works through the operations in order and can be told that
 * some were already done, which lets an interrupted commit be finished from its journal.
 */
#include "run/commit_journal.h"

#include "base/errors.h"
#include "base/file_operations.h"
#include "base/messages.h"

#include <charconv>

#include "base/path_syntax.h"
#include "records/published_file.h"
#include "base/sha256.h"

namespace du {
namespace {

// The number is part of the text the decoder demands, so a journal whose first line carries
// another number is not decoded.
constexpr std::string_view kFirstLine = "dossier-update commit journal 2\n";
constexpr std::string_view kChecksumTag = "sha256 ";
// A journal names every file a run changed: a few thousand names at most. Anything far
// larger is not a journal of ours and is not read into memory.
constexpr std::uint64_t kLargestJournal = std::uint64_t{64} << 20;

ConstByteSpan BytesOf(std::string_view text) {
  return ConstByteSpan(reinterpret_cast<const Byte*>(text.data()), text.size());
}

// A fingerprint is "missing", or "<length> <modified> <device> <file number>"; the time is
// written as the 64 bits of its two's complement.
std::string FingerprintText(const FileFingerprint& file) {
  if (!file) return "missing";
  return std::to_string(file->length) + " " + std::to_string(static_cast<std::uint64_t>(file->modified)) + " " +
         std::to_string(file->device) + " " + std::to_string(file->fileNumber);
}

// The value of a lower-case hexadecimal digit, -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the journal's lines front to back; any mismatch leaves it failed.
class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}

  bool ok() const { return ok_; }
  bool AtEnd() const { return rest_.empty(); }

  bool Take(std::string_view expected) {
    // The assignment is intended: it marks the reader failed and returns false in one step. No
    // later call sets ok_ back to true after a failure, so callers may read on and test ok() at
    // the end.
    if (!ok_ || !rest_.starts_with(expected)) return ok_ = false;
    rest_.remove_prefix(expected.size());
    return true;
  }

  bool Peek(std::string_view expected) const { return ok_ && rest_.starts_with(expected); }

  std::uint64_t Number() {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    // A sign, a leading space or a value beyond 64 bits is a failure. Reading stops at the first
    // non-digit: "12 abc" gives 12 and leaves " abc".
    if (!ok_ || error != std::errc() || end == rest_.data()) {
      ok_ = false;
      return 0;
    }
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    return value;
  }

  std::string_view Bytes(std::uint64_t count) {
    // Compared as 64 bits before the cast, so an absurd length fails here instead of being cut
    // down to a plausible one.
    if (!ok_ || count > rest_.size()) {
      ok_ = false;
      return {};
    }
    const std::string_view bytes = rest_.substr(0, static_cast<std::size_t>(count));
    rest_.remove_prefix(bytes.size());
    return bytes;
  }

  template <std::size_t N>
  void Hex(std::array<Byte, N>& out) {
    const std::string_view digits = Bytes(2 * N);
    // When Bytes fails, ok_ is already false and the empty view is never indexed. The pair "3f"
    // gives 3 * 16 + 15 = 63.
    for (std::size_t i = 0; ok_ && i < N; ++i) {
      const int high = HexDigit(digits[2 * i]);
      const int low = HexDigit(digits[2 * i + 1]);
      ok_ = high >= 0 && low >= 0;
      out[i] = static_cast<Byte>(high * 16 + low);
    }
  }

  FileFingerprint Fingerprint() {
    if (Peek("missing")) {
      Take("missing");
      return std::nullopt;
    }
    FileStatus file;
    file.length = Number();
    Take(" ");
    // Undoes the unsigned form FingerprintText writes: a time of -1 is stored as
    // 18446744073709551615 and comes back as -1.
    file.modified = static_cast<std::int64_t>(Number());
    Take(" ");
    file.device = Number();
    Take(" ");
    file.fileNumber = Number();
    return file;
  }

  // A name written as its byte length and its bytes.
  std::string Name() {
    // The length says where the name ends, so a name may itself hold spaces or line breaks: "5 a b
    // c" is the name "a b c".
    const std::uint64_t length = Number();
    Take(" ");
    return std::string(Bytes(length));
  }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

}  // namespace

std::string EncodeCommitJournal(const CommitJournal& journal) {
  std::string text(kFirstLine);
  text += "header " + ToHex(journal.header) + "\n";
  if (const std::optional<JournalBackup>& backup = journal.backup) {
    text += "backup " + std::to_string(backup->folder.size()) + " " + backup->folder + " " +
            std::to_string(backup->workName.size()) + " " + backup->workName + " " + std::to_string(backup->finalName.size()) +
            " " + backup->finalName + "\n";
  }
  for (const auto& [name, fingerprint] : journal.files) {
    text += "file " + std::to_string(name.size()) + " " + name + " " + FingerprintText(fingerprint) + "\n";
  }
  for (const CommitOperation& operation : journal.operations) {
    text += operation.kind == CommitOperation::Kind::kReplace ? "replace " : "delete ";
    text += std::to_string(operation.name.size()) + " " + operation.name + "\n";
  }
  text += "end " + std::to_string(journal.operations.size()) + "\n";
  // The digest is computed before this line is appended, so it covers everything up to and
  // including the "end" line.
  text += std::string(kChecksumTag) + ToHex(Sha256Of(text)) + "\n";
  return text;
}

std::optional<CommitJournal> DecodeCommitJournal(std::string_view bytes) {
  // The tag, 64 hexadecimal digits and the line break: 7 + 64 + 1 = 72 bytes at the end of the
  // journal.
  const std::size_t checksumLength = kChecksumTag.size() + 64 + 1;
  if (bytes.size() < checksumLength) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - checksumLength);
  if (bytes.substr(body.size()) != std::string(kChecksumTag) + ToHex(Sha256Of(body)) + "\n") return std::nullopt;

  Reader in(body);
  CommitJournal journal;
  in.Take(kFirstLine);
  in.Take("header ");
  in.Hex(journal.header);
  in.Take("\n");
  if (in.Peek("backup ")) {
    in.Take("backup ");
    JournalBackup backup;
    backup.folder = in.Name();
    in.Take(" ");
    backup.workName = in.Name();
    in.Take(" ");
    backup.finalName = in.Name();
    in.Take("\n");
    // The two names must be plain file names, while the folder is a path and need only be
    // non-empty.
    if (!IsPlainFileName(backup.workName) || !IsPlainFileName(backup.finalName) || backup.folder.empty()) return std::nullopt;
    journal.backup = std::move(backup);
  }
  while (in.ok() && in.Peek("file ")) {
    in.Take("file ");
    std::string name = in.Name();
    in.Take(" ");
    const FileFingerprint fingerprint = in.Fingerprint();
    in.Take("\n");
    // A name listed twice makes the whole journal invalid, as there would be no telling which
    // fingerprint holds.
    if (!IsPlainFileName(name) || !journal.files.emplace(std::move(name), fingerprint).second) return std::nullopt;
  }
  // A line that is neither a deletion nor a replacement fails in Take("replace "), so the loop
  // cannot spin on unknown text.
  while (in.ok() && !in.Peek("end ")) {
    CommitOperation operation{CommitOperation::Kind::kReplace, {}};
    if (in.Peek("delete ")) {
      operation.kind = CommitOperation::Kind::kDelete;
      in.Take("delete ");
    } else {
      in.Take("replace ");
    }
    operation.name = in.Name();
    in.Take("\n");
    // These names are later appended to the dossier folder's path to rename and remove files, so
    // one that is not plain must not get through.
    if (!IsPlainFileName(operation.name)) return std::nullopt;
    journal.operations.push_back(std::move(operation));
  }
  in.Take("end ");
  const std::uint64_t count = in.Number();
  in.Take("\n");
  // Settles every failed read above at once, and also rejects text after the "end" line or a count
  // that differs from the operations read.
  if (!in.ok() || !in.AtEnd() || count != journal.operations.size()) return std::nullopt;
  return journal;
}

void WriteCommitJournal(FileSystem& fs, const std::string& path, const CommitJournal& journal,
                        const std::string& permissionSource) {
  const std::string text = EncodeCommitJournal(journal);
  PublishedFile out(fs, path, permissionSource);
  out.Out().WriteAt(0, BytesOf(text));
  out.Publish();
}

std::optional<CommitJournal> ReadCommitJournal(FileSystem& fs, const std::string& path) {
  const std::unique_ptr<File> file = fs.Open(path, OpenMode::kRead);
  const std::uint64_t length = file->Length();
  // Tested before the buffer is allocated. The limit is 64 * 2^20 = 67108864 bytes.
  if (length > kLargestJournal) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  const std::size_t got = file->ReadAt(0, ByteSpan(reinterpret_cast<Byte*>(text.data()), text.size()));
  // If fewer bytes arrive than the length promised, the text is cut to those read and left to the
  // checksum to judge.
  text.resize(got);
  return DecodeCommitJournal(text);
}

void ApplyCommitOperations(FileSystem& fs, const std::string& folder, const std::vector<CommitOperation>& operations,
                           bool partlyApplied, const std::set<std::string>& freeNames) {
  // `folder` must end with a separator. An exception leaves the earlier operations done; a later
  // call with `partlyApplied` set passes over them.
  for (const CommitOperation& operation : operations) {
    const std::string path = folder + operation.name;
    if (operation.kind == CommitOperation::Kind::kReplace) {
      const std::string shadow = path + std::string(kShadowSuffix);
      // The rename consumes the shadow, so a missing one means this replacement was already made.
      // On a first pass there is no such excuse, and the rename is attempted regardless.
      if (partlyApplied && !Exists(fs, shadow)) continue;
      // A name in `freeNames` is expected to have no file yet, so its rename must not overwrite
      // one; other names replace the file that is there.
      if (!freeNames.contains(operation.name)) {
        fs.Rename(shadow, path);
      } else if (!fs.RenameIfFree(shadow, path)) {
        throw FileError(op::kRenameTo.On(shadow), path,
                        Tr("another program made that file while the update put its new files in place; move it out of "
                           "the dossier folder, then run the update again to finish it"));
      }
    } else if (!partlyApplied || Exists(fs, path)) {
      // When resuming, a file that is already gone is taken as deleted; on a first pass Remove is
      // called without looking.
      fs.Remove(path);
    }
  }
}

}  // namespace du
