/*
 * Matches names found in a dossier folder against the catalogue of stems and words what stands out
 * as notes for the person running the update. DossierNames holds the dossier's code and
 * trade-dossier codes, on which its lookups rest; WarningOfFile asks it what a name is and then
 * judges the length. The codes must be in UTF-8 before they reach DossierNames, while
 * SharedTradeCodeNotes takes them as the records hold them. Nothing here opens a file: names,
 * lengths and kinds come from the caller.
 */
#include "run/folder_findings.h"

#include <algorithm>
#include <map>

#include "base/messages.h"
#include "base/windows1252.h"
#include "layouts/shared_records.h"
#include "run/commit_journal.h"
#include "run/dossier_names.h"

namespace du {
namespace {

FileWarning Warning(Concern concern, FileNote note) {
  note.concern = concern;
  return {std::move(note)};
}

}  // namespace

// ------------------------------------------------------------------ names

std::vector<std::string> TradeCodesInUtf8(const std::vector<std::string>& codes) {
  std::vector<std::string> utf8;
  for (const std::string& code : codes) utf8.push_back(Windows1252ToUtf8(code));
  return utf8;
}

const FileStem* DossierNames::StemOf(std::string_view name) const { return DataFileStem(name, code_, tradeCodes_); }

std::size_t DossierNames::RecordLengthOf(const std::string& name) const {
  const FileStem* file = StemOf(name);
  // 0 doubles as the sign of a foreign name, so a caller must rule it out before dividing by the
  // length, as WarningOfFile does.
  return file == nullptr ? 0 : file->recordLength;
}

bool DossierNames::IsShared(const std::string& name) const {
  const FileStem* file = StemOf(name);
  return file != nullptr && (file->stem == stem::S_VRN_NM.stem || file->stem == stem::S_VRN_EX.stem ||
                             file->stem == stem::C983_DOS.stem || file->stem == stem::C201_CDM.stem);
}

bool DossierNames::IsLeftover(const std::string& name) const { return IsUpdateFileName(name, code_); }

// Rebuilds, stem by stem, the name as the catalogue and the dossier's codes spell it, then accepts
// it if only case sets it apart. With a stem "ABC" of dossier scope and the code "x1", "abcX1"
// gives "ABCx1"; "abcX2" gives the same candidate, but its folded form differs and the search goes
// on.
std::optional<std::string> DossierNames::DataFileInOtherCase(std::string_view name) const {
  const std::string folded = CaseFolded(name);
  for (const FileStem& file : kCatalogue) {
    // A name no longer than the stem has nothing left for a code; past this test `rest` is never
    // empty.
    if (name.size() <= file.stem.size() || CaseFolded(name.substr(0, file.stem.size())) != CaseFolded(file.stem)) continue;
    const std::string_view rest = name.substr(file.stem.size());
    std::string candidate(file.stem);
    switch (file.scope) {
      case Scope::kDossier: candidate += code_; break;
      // Keeps what stands before the first dot, and the dot, as the name has it: "12.X1" with the
      // code "x1" becomes "12.x1". Without a dot, npos + 1 wraps to 0, nothing is kept, and the
      // comparison below decides.
      case Scope::kExercise: candidate += std::string(rest.substr(0, rest.find('.') + 1)) + code_; break;
      case Scope::kTradeDossier: {
        const auto code = std::find_if(tradeCodes_.begin(), tradeCodes_.end(),
                                       [&](const std::string& c) { return CaseFolded(c) == CaseFolded(rest); });
        if (code == tradeCodes_.end()) continue;
        candidate += *code;
        break;
      }
    }
    // DataFileStem has the last word, since the part kept for an exercise was not checked until
    // here.
    if (candidate != name && CaseFolded(candidate) == folded && DataFileStem(candidate, code_, tradeCodes_) != nullptr) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string DossierNames::HeaderName() const { return std::string(stem::S_VRN_NM.stem) + code_; }

std::string DossierNames::JournalName() const { return HeaderName() + std::string(kCommitJournalSuffix); }

// ------------------------------------------------------------------ the check's warnings

FileNote NotRegularNote(const std::string& name, FileStatus::Kind kind) {
  switch (kind) {
    case FileStatus::Kind::kSymbolicLink:
      return {name, Tr("is a symbolic link"), Tr("files are symbolic links"), Concern::kNotRegular};
    case FileStatus::Kind::kFolder:
      return {name, Tr("is a folder, not a regular file"), Tr("files are folders, not regular files"),
              Concern::kNotRegular};
    case FileStatus::Kind::kOther:
    case FileStatus::Kind::kRegular: break;
  }
  // Reached for kOther, but for kRegular too, so the caller must have ruled regular files out.
  return {name, Tr("is a FIFO, a socket or a device, not a regular file"),
          Tr("files are FIFOs, sockets or devices, not regular files"), Concern::kNotRegular};
}

std::optional<FileWarning> WarningOfFile(const DossierNames& names, const std::string& name, std::uint64_t length,
                                         bool staysAfter, bool failed) {
  // The first test that fits decides, and its warning is the only one for the file: a short header
  // is not reported as a partial record as well. An empty header passes by the first test.
  const std::size_t recordLength = names.RecordLengthOf(name);
  if (name == names.HeaderName() && length > 0 && !HoldsDataVersion(length)) {
    // Beside files already converted the run refuses such a header; beside old files only
    // it reads as version 0, which the person should know.
    if (failed) return std::nullopt;
    const std::string bytes = std::to_string(length);
    return Warning(Concern::kShortHeader,
                   {name, Substitute(TrPlural("holds {1} byte, too few for a data version: the update reads the "
                                              "dossier as version 0 and runs every stage",
                                              "holds {1} bytes, too few for a data version: the update reads the "
                                              "dossier as version 0 and runs every stage",
                                              static_cast<unsigned long>(length)),
                                     {bytes})});
  }
  if (name == names.JournalName()) {
    if (failed) return std::nullopt;
    return Warning(Concern::kCommitJournal,
                   {name, Tr("the commit journal of an interrupted update: the update finishes that update")});
  }
  if (names.IsLeftover(name)) {
    // `failed` plays no part here; only whether the file remains picks the wording.
    if (staysAfter) {
      return Warning(Concern::kLeftover, {name, Tr("left by an interrupted update; it stays"),
                                          Tr("files left by an interrupted update; they stay")});
    }
    return Warning(Concern::kLeftover, {name, Tr("left by an interrupted update; the update removes it"),
                                        Tr("files left by an interrupted update; the update removes them")});
  }
  if (recordLength == 0) {
    return Warning(Concern::kUnknownFile,
                   {name, Tr("is not a file of the dossier that the update knows; it stays as it is"),
                    Tr("files are none of the dossier's files that the update knows; they stay as they are")});
  }
  // A record length of 0 has returned above, so the remainder is defined. With records of 100
  // bytes, a length of 1050 leaves 50 bytes to report. A file that stays, or one of a failed
  // update, has nothing dropped, hence no warning.
  if (length % recordLength != 0 && !staysAfter && !failed) {
    const std::uint64_t rest = length % recordLength;
    return Warning(Concern::kPartialRecord,
                   {name,
                    Substitute(TrPlural("ends with {1} byte that is not a whole record of {2} bytes; the update "
                                        "drops it",
                                        "ends with {1} bytes that are not a whole record of {2} bytes; the update "
                                        "drops them",
                                        static_cast<unsigned long>(rest)),
                               {std::to_string(rest), std::to_string(recordLength)}),
                    Tr("files end with bytes that are not a whole record; the update drops them")});
  }
  return std::nullopt;
}

FileNote KeptBesideNote(const std::string& from, const std::string& file, std::int64_t records) {
  return {from,
          Substitute(TrPlural("stays as it is, not converted: '{1}' already holds {2} record",
                              "stays as it is, not converted: '{1}' already holds {2} records",
                              static_cast<unsigned long>(records)),
                     {file, std::to_string(records)}),
          Tr("files stay as they are, not converted: their new files already hold records"), Concern::kKeptBeside};
}

std::vector<FileNote> SharedTradeCodeNotes(const std::string& code, const std::vector<std::string>& tradeCodes) {
  std::vector<FileNote> notes;
  std::map<std::string, std::vector<std::size_t>> recordsByCode;
  // Groups by the Windows-1252 bytes, so codes differing in case stay apart, and counts records
  // from 1: codes A, B, A give the list "1, 3" for A and no note for B. The map yields the notes
  // in order of code.
  for (std::size_t i = 0; i < tradeCodes.size(); ++i) recordsByCode[tradeCodes[i]].push_back(i + 1);
  for (const auto& [tradeCode, records] : recordsByCode) {
    if (records.size() < 2) continue;
    std::string list;
    for (const std::size_t record : records) list += (list.empty() ? "" : ", ") + std::to_string(record);
    notes.push_back({std::string(stem::C983_DOS.stem) + code,
                     Substitute(Tr("records {1} hold the same trade-dossier code '{2}': they share their files, which "
                                   "the update converts once for each"),
                                {list, Windows1252ToUtf8(tradeCode)}),
                     {},
                     Concern::kSharedTradeCode});
  }
  return notes;
}

}  // namespace du
