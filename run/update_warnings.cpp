#include "run/update_warnings.h"

#include "base/errors.h"
#include "base/messages.h"
#include "base/windows1252.h"
#include "layouts/shared_records.h"
#include "conversions/catalogue.h"
#include "run/commit_journal.h"
#include "run/dossier_names.h"

namespace du {
namespace {

std::vector<std::string> Utf8Codes(const std::vector<std::string>& codes) {
  std::vector<std::string> utf8;
  for (const std::string& code : codes) utf8.push_back(Windows1252ToUtf8(code));
  return utf8;
}

}  // namespace

std::size_t DossierNames::RecordLengthOf(const std::string& name) const {
  const FileStem* file = DataFileStem(name, code_, tradeCodes_);
  return file == nullptr ? 0 : file->recordLength;
}

bool DossierNames::IsShared(const std::string& name) const {
  const FileStem* file = DataFileStem(name, code_, tradeCodes_);
  return file != nullptr && (file->stem == stem::S_VRN_NM.stem || file->stem == stem::S_VRN_EX.stem ||
                             file->stem == stem::C983_DOS.stem || file->stem == stem::C201_CDM.stem);
}

bool DossierNames::IsLeftover(const std::string& name) const { return IsUpdateFileName(name, code_); }

std::optional<std::map<std::string, std::uint64_t>> FilesOf(FileSystem& fs, const std::string& folder) {
  std::vector<std::string> names;
  try {
    names = fs.ListFolder(folder);
  } catch (const FileError&) {
    return std::nullopt;
  }
  std::map<std::string, std::uint64_t> files;
  // Lengths as the folder tells them, without opening the files: a file the run holds open
  // (on Windows, the stamped header) cannot be opened again there.
  for (const std::string& name : names) {
    const std::optional<FileStatus> status = fs.Status(folder + name);
    // Not a regular file (a folder, a link, a socket...): the warnings name it.
    if (status && status->kind == FileStatus::Kind::kRegular) files[name] = status->length;
  }
  return files;
}

UpdateWarnings::UpdateWarnings(FileSystem& fs, const std::string& folder, const std::string& code)
    : code_(code),
      tradeCodes_(ReadTradeDossierCodes(fs, folder + std::string(stem::C983_DOS.stem) + code)),
      names_(code, Utf8Codes(tradeCodes_)),
      before_(FilesOf(fs, folder).value_or(std::map<std::string, std::uint64_t>{})) {
  // Entries that are not plain files: the update never follows or reads them.
  std::vector<std::string> entries;
  try {
    entries = fs.ListFolder(folder);
  } catch (const FileError&) {
    // No folder: the update fails on its missing header.
  }
  for (const std::string& name : entries) {
    const auto status = fs.Status(folder + name);
    if (!status) continue;
    switch (status->kind) {
      case FileStatus::Kind::kRegular: break;
      case FileStatus::Kind::kSymbolicLink:
        entries_.push_back({name, "is a symbolic link", Tr("files are symbolic links")});
        break;
      case FileStatus::Kind::kFolder:
        entries_.push_back({name, Tr("is a folder, not a regular file"), Tr("files are folders, not regular files")});
        break;
      case FileStatus::Kind::kOther:
        entries_.push_back({name, Tr("is a FIFO, a socket or a device, not a regular file"),
                            Tr("files are FIFOs, sockets or devices, not regular files")});
        break;
    }
  }
}

void UpdateWarnings::FileChanged(const FileEvent& event) {
  // An old file of the folder as it was, never one the run made itself.
  if (event.kind == FileEventKind::kKept && before_.contains(event.from)) {
    keptBeside_.push_back({event.from,
                           "stays as it is, not converted: '" + event.file + "' already holds " +
                               std::to_string(event.records) + " records",
                           Tr("files stay as they are, not converted: their new files already hold records")});
  }
}

std::vector<FileNote> UpdateWarnings::Found(const std::map<std::string, std::uint64_t>& after, bool failed) const {
  std::vector<FileNote> warnings = entries_;
  const std::string headerName = std::string(stem::S_VRN_NM.stem) + code_;
  const std::string journalName = headerName + std::string(kCommitJournalSuffix);
  for (const auto& [name, length] : before_) {
    const std::size_t recordLength = names_.RecordLengthOf(name);
    if (name == headerName && length > 0 && !HoldsDataVersion(length)) {
      // Beside files already converted the run refuses such a header; beside old files only
      // it reads as version 0, which the person should know.
      if (!failed) {
        warnings.push_back({name, "holds " + std::to_string(length) +
                                      " bytes, too few for a data version: the update reads the dossier as version 0 "
                                      "and runs every stage"});
      }
    } else if (name == journalName) {
      if (!failed) warnings.push_back({name, "the commit journal of an interrupted update: the update finishes that update"});
    } else if (names_.IsLeftover(name)) {
      if (after.contains(name)) {
        warnings.push_back({name, "left by an interrupted update; it stays", Tr("files left by an interrupted update; they stay")});
      } else {
        warnings.push_back({name, "left by an interrupted update; the update removes it",
                            Tr("files left by an interrupted update; the update removes them")});
      }
    } else if (recordLength == 0) {
      warnings.push_back({name, "is not a file of the dossier that the update knows; it stays as it is",
                          Tr("files are none of the dossier's files that the update knows; they stay as they are")});
    } else if (length % recordLength != 0 && !after.contains(name) && !failed) {
      warnings.push_back({name,
                          "ends with " + std::to_string(length % recordLength) + " bytes that are not a whole record of " +
                              std::to_string(recordLength) + " bytes; the update drops them",
                          Tr("files end with bytes that are not a whole record; the update drops them")});
    }
  }
  warnings.insert(warnings.end(), keptBeside_.begin(), keptBeside_.end());

  // Two trade dossiers of one code share their files: each conversion of them runs twice.
  std::map<std::string, std::vector<std::size_t>> recordsByCode;
  for (std::size_t i = 0; i < tradeCodes_.size(); ++i) recordsByCode[tradeCodes_[i]].push_back(i + 1);
  for (const auto& [code, records] : recordsByCode) {
    if (records.size() < 2) continue;
    std::string list;
    for (const std::size_t record : records) list += (list.empty() ? "" : ", ") + std::to_string(record);
    warnings.push_back({std::string(stem::C983_DOS.stem) + code_,
                        "records " + list + " hold the same trade-dossier code '" + Windows1252ToUtf8(code) +
                            "': they share their files, which the update converts once for each"});
  }
  return warnings;
}

}  // namespace du
