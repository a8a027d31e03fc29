// What a dossier folder holds that matters to its update: the warnings the check gives (and
// the update gives once it has run), one function per kind of file, from the folder as the
// update finds it; run/update_warnings.cpp builds its list from them. Each note says what it
// is about, so that dossier-inspect ranks what it finds by the check's own notes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/stems.h"
#include "records/file_system.h"

namespace du {

// What a warning is about.
enum class Concern {
  kNotRegular,       // a link, a folder or another entry that is no regular file
  kLeftover,         // left by an interrupted update
  kCommitJournal,    // the commit journal of an interrupted update
  kUnknownFile,      // a regular file that is none of the dossier's data files
  kPartialRecord,    // bytes after the last whole record
  kShortHeader,      // a header too short to hold the data version
  kKeptBeside,       // an old file that stays beside its new file, which holds records
  kSharedTradeCode,  // two trade dossiers of one code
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

// ------------------------------------------------------------------ the check's warnings

// An entry of the folder that is no regular file: the update never follows or reads it.
FileNote NotRegularNote(const std::string& name, FileStatus::Kind kind);

// The warning of one file: its note, whose concern tells what it is about.
struct FileWarning {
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

}  // namespace du
