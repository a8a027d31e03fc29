#include "run/folder_findings.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/errors.h"
#include "base/messages.h"
#include "base/windows1252.h"
#include "conversions/catalogue.h"
#include "layouts/shared_records.h"
#include "plan/stage_plan.h"
#include "records/progress.h"
#include "records/record_file.h"
#include "run/commit_journal.h"
#include "run/damaged_header.h"
#include "run/dossier_names.h"
#include "run/migration.h"

namespace du {
namespace {

// The exercise number of an exercise file's name after its stem ("12.ABC" gives 12).
int ExerciseNumber(std::string_view rest) {
  int number = 0;
  for (const char c : rest.substr(0, rest.find('.'))) number = number * 10 + (c - '0');
  return number;
}

// What the update does, from the steps its plan takes at the dossier's data version: which
// files it opens, which it counts in 16 bits, which it converts into a new file.
class UpdatePlan {
 public:
  UpdatePlan(std::vector<const PlanStep*> steps, std::int64_t exercises) : steps_(std::move(steps)), exercises_(exercises) {
    if (steps_.empty()) return;
    // Every run that converts anything checks the trade dossiers' codes and count.
    opened_.insert(stem::C983_DOS.stem);
    counted16_.insert(stem::C983_DOS.stem);
    for (const PlanStep* step : steps_) {
      for (const FileStem* file : {&step->source, &step->target, &step->reads}) {
        if (!file->stem.empty()) opened_.insert(file->stem);
      }
      if (step->scope == Scope::kExercise) opened_.insert(stem::S_VRN_EX.stem);
      if (step->scope == Scope::kTradeDossier) opened_.insert(stem::C983_DOS.stem);
      if (step->count == CountWidth::k16) {
        counted16_.insert(step->source.stem);
        counted16_.insert(step->target.stem);
      }
    }
  }

  bool Runs() const { return !steps_.empty(); }
  const std::vector<const PlanStep*>& Steps() const { return steps_; }

  // Whether the update opens the data file `name` of stem `file`: a file of a step it takes,
  // for an exercise its walks reach.
  bool Opens(const FileStem& file, std::string_view name) const {
    if (!opened_.contains(file.stem)) return false;
    return file.scope != Scope::kExercise || ExerciseNumber(name.substr(file.stem.size())) <= exercises_;
  }
  bool CountsIn16Bits(std::string_view stem) const { return counted16_.contains(stem); }

 private:
  std::vector<const PlanStep*> steps_;
  std::int64_t exercises_;
  std::set<std::string_view> opened_;
  std::set<std::string_view> counted16_;
};

// A warning of one file, its note telling its concern.
FileWarning Warning(Concern concern, FileNote note) {
  note.concern = concern;
  return {concern, std::move(note)};
}

// The name of the new file a step makes of `name`, a file of its source stem: the same ending
// after the target's stem.
std::string TargetName(const PlanStep& step, const std::string& name) {
  return std::string(step.target.stem) + name.substr(step.source.stem.size());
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
  return file == nullptr ? 0 : file->recordLength;
}

bool DossierNames::IsShared(const std::string& name) const {
  const FileStem* file = StemOf(name);
  return file != nullptr && (file->stem == stem::S_VRN_NM.stem || file->stem == stem::S_VRN_EX.stem ||
                             file->stem == stem::C983_DOS.stem || file->stem == stem::C201_CDM.stem);
}

bool DossierNames::IsLeftover(const std::string& name) const { return IsUpdateFileName(name, code_); }

std::optional<std::string> DossierNames::DataFileInOtherCase(std::string_view name) const {
  const std::string folded = CaseFolded(name);
  for (const FileStem& file : kCatalogue) {
    if (name.size() <= file.stem.size() || CaseFolded(name.substr(0, file.stem.size())) != CaseFolded(file.stem)) continue;
    const std::string_view rest = name.substr(file.stem.size());
    std::string candidate(file.stem);
    switch (file.scope) {
      case Scope::kDossier: candidate += code_; break;
      case Scope::kExercise: candidate += std::string(rest.substr(0, rest.find('.') + 1)) + code_; break;
      case Scope::kTradeDossier: {
        const auto code = std::find_if(tradeCodes_.begin(), tradeCodes_.end(),
                                       [&](const std::string& c) { return CaseFolded(c) == CaseFolded(rest); });
        if (code == tradeCodes_.end()) continue;
        candidate += *code;
        break;
      }
    }
    if (candidate != name && CaseFolded(candidate) == folded && DataFileStem(candidate, code_, tradeCodes_) != nullptr) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::string DossierNames::HeaderName() const { return std::string(stem::S_VRN_NM.stem) + code_; }

std::string DossierNames::JournalName() const { return HeaderName() + std::string(kCommitJournalSuffix); }

// ------------------------------------------------------------------ kinds

const char* FindingKindText(FindingKind kind) {
  switch (kind) {
    case FindingKind::kStopsUpdate: return TrLater("stops the update");
    case FindingKind::kUpdateWarns: return TrLater("the update warns");
    case FindingKind::kHarmless: break;
  }
  return TrLater("harmless");
}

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
  return {name, Tr("is a FIFO, a socket or a device, not a regular file"),
          Tr("files are FIFOs, sockets or devices, not regular files"), Concern::kNotRegular};
}

std::optional<FileWarning> WarningOfFile(const DossierNames& names, const std::string& name, std::uint64_t length,
                                         bool staysAfter, bool failed) {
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

// ------------------------------------------------------------------ a folder, ranked

FolderFindings::FolderFindings(FileSystem& fs, const std::string& folder, const std::string& code)
    : names_(code, {}) {
  const std::string tradeDossiersName = std::string(stem::C983_DOS.stem) + code;
  const std::vector<std::string> tradeCodes = ReadTradeDossierCodes(fs, folder + tradeDossiersName);
  const std::vector<std::string> utf8Codes = TradeCodesInUtf8(tradeCodes);
  names_ = DossierNames(code, utf8Codes);
  std::vector<std::string> entries;
  try {
    entries = fs.ListFolder(folder);
  } catch (const FileError&) {
    return;  // no folder: nothing in it to rank
  }
  std::sort(entries.begin(), entries.end());
  std::map<std::string, FileStatus> status;
  for (const std::string& name : entries) {
    if (const std::optional<FileStatus> found = fs.Status(folder + name)) status.emplace(name, *found);
  }
  const auto regularLength = [&](const std::string& name) -> std::optional<std::uint64_t> {
    const auto found = status.find(name);
    if (found == status.end() || found->second.kind != FileStatus::Kind::kRegular) return std::nullopt;
    return found->second.length;
  };
  const auto stemOf = [&](std::string_view name) { return names_.StemOf(name); };

  // The header's data version as the update reads it; a missing header reads as 0.
  const std::string headerName = names_.HeaderName();
  const auto header = status.find(headerName);
  std::uint64_t headerLength = 0;
  if (header == status.end()) {
    version_ = 0;
  } else if (header->second.kind == FileStatus::Kind::kRegular) {
    headerLength = header->second.length;
    HeaderBytes bytes{};
    fs.Open(folder + headerName, OpenMode::kRead)->ReadAt(0, bytes);
    version_ = DataVersionOf(bytes, headerLength);
  }
  // An interrupted update is finished from its journal: no step runs.
  const bool interrupted = status.contains(names_.JournalName());
  const std::uint64_t exercisesLength = regularLength(std::string(stem::S_VRN_EX.stem) + code).value_or(0);
  const UpdatePlan plan(version_ && *version_ <= kLastOldVersion && !interrupted ? StepsFor(*version_)
                                                                                 : std::vector<const PlanStep*>{},
                        static_cast<std::int64_t>(exercisesLength / stem::S_VRN_EX.recordLength));
  // The update opens the header and a journal it finds whatever the version, and the files of
  // the steps it takes.
  const auto opens = [&](const std::string& name) {
    if (name == headerName || name == names_.JournalName()) return true;
    const FileStem* file = stemOf(name);
    return file != nullptr && plan.Opens(*file, name);
  };

  // A header in another case is refused first; a missing header, or one that holds no
  // version, beside files already converted is refused by the update's own test.
  const bool headerInOtherCase = header == status.end() && NameInOtherCase(entries, headerName).has_value();
  const bool headerReadable = header == status.end() || header->second.kind == FileStatus::Kind::kRegular;
  if (!interrupted && !headerInOtherCase && headerReadable && (!HoldsDataVersion(headerLength) || version_.value_or(0) < 0)) {
    SilentProgress quiet;
    Dossier dossier(fs, quiet);
    dossier.code = code;
    dossier.folder = folder;
    try {
      RefuseDamagedHeader(dossier, headerLength, version_.value_or(0));
    } catch (const FileError&) {
      throw;  // the folder could not be read: no refusal of the update's
    } catch (const DossierError& refusal) {
      Add(FindingKind::kStopsUpdate, Concern::kDamagedHeader, {header == status.end() ? "" : headerName, refusal.what()});
    }
  }
  if (header == status.end()) {
    const bool refused = headerInOtherCase || Find("", Concern::kDamagedHeader) != nullptr;
    Add(refused ? FindingKind::kStopsUpdate : FindingKind::kHarmless, Concern::kMissingHeader, {"", {}});
  }

  // The files the update removes once it has run, and their partial records with them: the
  // sources of the steps it takes that make a new file of them, unless a step finds its new
  // file already holding records, which keeps both.
  std::set<std::string> removed;
  for (const auto& [name, entry] : status) {
    const FileStem* file = stemOf(name);
    if (entry.kind != FileStatus::Kind::kRegular || file == nullptr || !plan.Opens(*file, name)) continue;
    for (const PlanStep* step : plan.Steps()) {
      if (step->source.stem != file->stem || step->target.stem == file->stem) continue;
      const std::string target = TargetName(*step, name);
      const auto records = static_cast<std::int64_t>(regularLength(target).value_or(0) / step->target.recordLength);
      if (step->guard == Guard::kNewFileEmpty && records > 0) {
        Add(FindingKind::kUpdateWarns, Concern::kKeptBeside, KeptBesideNote(name, target, records));
      } else {
        removed.insert(name);
      }
      break;
    }
  }

  for (const std::string& name : entries) {
    const auto found = status.find(name);
    if (found == status.end()) continue;  // removed while the folder was read
    const FileStatus& entry = found->second;
    if (entry.kind != FileStatus::Kind::kRegular) {
      // Never followed or read; the update stops where it would open one.
      Add(opens(name) ? FindingKind::kStopsUpdate : FindingKind::kUpdateWarns, Concern::kNotRegular,
          NotRegularNote(name, entry.kind));
    } else {
      // A run that converts removes every leftover first; one that does not leaves them.
      const bool staysAfter = !plan.Runs() || (!removed.contains(name) && !names_.IsLeftover(name));
      if (std::optional<FileWarning> warning = WarningOfFile(names_, name, entry.length, staysAfter, false)) {
        const bool refused = warning->concern == Concern::kShortHeader && Find(headerName, Concern::kDamagedHeader);
        Add(refused ? FindingKind::kStopsUpdate : FindingKind::kUpdateWarns, warning->concern, std::move(warning->note));
      }
      const FileStem* file = stemOf(name);
      if (file != nullptr && plan.CountsIn16Bits(file->stem) &&
          static_cast<std::int64_t>(entry.length / file->recordLength) > kMaxCount16) {
        Add(FindingKind::kStopsUpdate, Concern::kTooManyRecords, {name, {}});
      }
    }
    // A data file's name in another case: the update stops where it reads that file and does
    // not find it under its own name (a system that ignores case finds it).
    if (const std::optional<std::string> expected = names_.DataFileInOtherCase(name)) {
      const bool refused = opens(*expected) && !Exists(fs, folder + *expected);
      Add(refused ? FindingKind::kStopsUpdate : FindingKind::kUpdateWarns, Concern::kOtherCase, {name, *expected});
    }
  }

  for (FileNote& note : SharedTradeCodeNotes(code, tradeCodes)) {
    Add(FindingKind::kUpdateWarns, Concern::kSharedTradeCode, std::move(note));
  }
  // A trade-dossier code becomes part of file names: one that would leave the folder stops
  // the update before it converts anything.
  if (plan.Runs()) {
    for (std::size_t i = 0; i < tradeCodes.size(); ++i) {
      try {
        CheckSafeCode(tradeCodes[i], "trade-dossier code of record " + std::to_string(i + 1) + " of '" + folder +
                                         tradeDossiersName + "'");
      } catch (const DossierError& refusal) {
        Add(FindingKind::kStopsUpdate, Concern::kUnsafeTradeCode, {tradeDossiersName, refusal.what()});
      }
    }
  }
}

void FolderFindings::Add(FindingKind kind, Concern concern, FileNote note) {
  findings_.push_back({kind, concern, std::move(note)});
}

const Finding* FolderFindings::Find(std::string_view file, Concern concern) const {
  const Finding* heaviest = nullptr;
  for (const Finding& finding : findings_) {
    if (finding.concern != concern || finding.note.file != file) continue;
    if (heaviest == nullptr || finding.kind > heaviest->kind) heaviest = &finding;
  }
  return heaviest;
}

FindingKind FolderFindings::KindOf(std::string_view file, Concern concern) const {
  const Finding* found = Find(file, concern);
  return found == nullptr ? FindingKind::kHarmless : found->kind;
}

}  // namespace du
