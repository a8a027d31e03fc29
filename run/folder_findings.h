// What a dossier folder holds that matters to its update, and how much: each rule once.
//
// The warnings the check gives (and the update gives once it has run) are made here, one
// function per kind of file, from the folder as the update finds it: run/update_warnings.cpp
// builds its list from them. FolderFindings reads a folder as the update would find it and
// ranks each thing found by the same rules: what the check warns of, what the update
// refuses (found by the update's own tests, before anything runs), and nothing else.
// dossier-inspect ranks what it shows by them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/stems.h"
#include "records/file_system.h"

namespace du {

// What a finding, or a warning, is about.
enum class Concern {
  kNotRegular,       // a link, a folder or another entry that is no regular file
  kLeftover,         // left by an interrupted update
  kCommitJournal,    // the commit journal of an interrupted update
  kUnknownFile,      // a regular file that is none of the dossier's data files
  kOtherCase,        // a data file's name in another letter case
  kPartialRecord,    // bytes after the last whole record
  kShortHeader,      // a header too short to hold the data version
  kMissingHeader,    // no header file
  kDamagedHeader,    // a missing or short header beside files already converted
  kTooManyRecords,   // more records than a 16-bit count of the update holds
  kKeptBeside,       // an old file that stays beside its new file, which holds records
  kSharedTradeCode,  // two trade dossiers of one code
  kUnsafeTradeCode,  // a trade-dossier code that would leave the dossier folder
};

// Something to know about one file of the dossier folder.
struct FileNote {
  std::string file;  // the file's name in the dossier folder, or its path; "" when none applies
  std::string message;
  // What several notes of one kind say together, after their count: "files left by an
  // interrupted update; the update removes them" ("" for a note that is never grouped).
  std::string group = {};
  // What a warning of the functions below is about; nothing for any other note (a refusal,
  // a note of the whole run).
  std::optional<Concern> concern = {};
};

// The names of the dossier's data files, by the naming module's grammar with the dossier's
// own trade-dossier codes: which stem a name is, and so its record length.
class DossierNames {
 public:
  DossierNames(std::string code, std::vector<std::string> tradeCodes)
      : code_(std::move(code)), tradeCodes_(std::move(tradeCodes)) {}

  // The stem of the data file of the dossier that `name` is; nullptr when it is none.
  const FileStem* StemOf(std::string_view name) const;
  // 0 when the name is no data file of the dossier.
  std::size_t RecordLengthOf(const std::string& name) const;
  // The four files every version holds and opens from several places: the header, the
  // exercises, the trade dossiers and the trade dossiers' settings.
  bool IsShared(const std::string& name) const;
  // A file the update itself writes beside a data file, which a later run removes.
  bool IsLeftover(const std::string& name) const;
  // The data file of the dossier whose name differs from `name` in letter case only;
  // nothing when there is none, or when `name` is that file's name already.
  std::optional<std::string> DataFileInOtherCase(std::string_view name) const;

  const std::string& Code() const { return code_; }
  std::string HeaderName() const;
  std::string JournalName() const;

 private:
  std::string code_;
  std::vector<std::string> tradeCodes_;  // UTF-8
};

// Trade-dossier codes as their records hold them (Windows-1252), in UTF-8 as names hold them.
std::vector<std::string> TradeCodesInUtf8(const std::vector<std::string>& codes);

// How much a thing found in a dossier folder matters to the update.
enum class FindingKind { kHarmless, kUpdateWarns, kStopsUpdate };

// The words for a kind, in English: "harmless", "the update warns", "stops the update"
// (translate them where they are shown).
const char* FindingKindText(FindingKind kind);


// ------------------------------------------------------------------ the check's warnings

// An entry of the folder that is no regular file: the update never follows or reads it.
FileNote NotRegularNote(const std::string& name, FileStatus::Kind kind);

struct FileWarning {
  Concern concern;
  FileNote note;
};

// The warning of a regular file of `length` bytes that the folder holds when the update
// starts, if any. `staysAfter`: the folder still holds it once the update has ended;
// `failed`: the update stops before its end, so nothing only an update that ends does is told.
std::optional<FileWarning> WarningOfFile(const DossierNames& names, const std::string& name, std::uint64_t length,
                                         bool staysAfter, bool failed);

// An old file `from` of the folder that stays as it is because its new file `file` already
// holds `records` records.
FileNote KeptBesideNote(const std::string& from, const std::string& file, std::int64_t records);

// Trade dossiers that share one code (`tradeCodes`: record by record, Windows-1252): their
// files are converted once for each.
std::vector<FileNote> SharedTradeCodeNotes(const std::string& code, const std::vector<std::string>& tradeCodes);

// ------------------------------------------------------------------ a folder, ranked

struct Finding {
  FindingKind kind;
  Concern concern;
  FileNote note;  // the file it is about ("" for the dossier as a whole) and what to say of it
};

// Reads the dossier folder `folder` (ending with "/") of the dossier `code` as an update
// would find it, and ranks what it holds without running the update: the warnings the
// check gives, and the refusals the update makes, found by the update's own tests (a name
// in another case where it reads a data file, a link, folder or FIFO where it opens one, a
// header too short beside files already converted, more records than its 16-bit counts
// hold, a trade-dossier code that would leave the folder). The files an update opens or
// removes are those of the steps its plan takes at the header's data version. Only lengths,
// the header, the exercises' count and the trade-dossier codes are read.
class FolderFindings {
 public:
  FolderFindings(FileSystem& fs, const std::string& folder, const std::string& code);

  // The header's data version as the update reads it (a missing or short header is 0);
  // nothing when the header's name holds no regular file.
  std::optional<std::int16_t> Version() const { return version_; }
  const DossierNames& Names() const { return names_; }
  const std::vector<Finding>& All() const { return findings_; }
  // The heaviest kind found of `file` for `concern`; harmless when nothing was.
  FindingKind KindOf(std::string_view file, Concern concern) const;
  const Finding* Find(std::string_view file, Concern concern) const;

 private:
  void Add(FindingKind kind, Concern concern, FileNote note);

  std::optional<std::int16_t> version_;
  DossierNames names_;
  std::vector<Finding> findings_;
};

}  // namespace du
