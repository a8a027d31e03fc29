#include "run/update_warnings.h"

#include "base/errors.h"
#include "base/messages.h"
#include "layouts/shared_records.h"
#include "run/dossier_names.h"

namespace du {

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

namespace {

FileNote Unlisted(const FileError& error) {
  return {"", Substitute(Tr("could not list the folder to look for files the update does not know: {1}"), {error.what()})};
}

}  // namespace

UpdateWarnings::UpdateWarnings(FileSystem& fs, const std::string& folder, const std::string& code)
    : code_(code),
      tradeCodes_(ReadTradeDossierCodes(fs, folder + std::string(stem::C983_DOS.stem) + code)),
      names_(code, TradeCodesInUtf8(tradeCodes_)) {
  // The files, and the entries that are not plain files: the update never follows or reads
  // them. A folder that is there but cannot be listed hides what the warnings would say of
  // it: that is a warning of its own. (No folder: the update fails on its missing header.)
  std::vector<std::string> entries;
  try {
    entries = fs.ListFolder(folder);
  } catch (const FileError& error) {
    if (Exists(fs, folder)) unlisted_ = Unlisted(error);
  }
  for (const std::string& name : entries) {
    const auto status = fs.Status(folder + name);
    if (!status) continue;
    if (status->kind == FileStatus::Kind::kRegular) {
      before_[name] = status->length;
    } else {
      entries_.push_back(NotRegularNote(name, status->kind));
    }
  }
}

void UpdateWarnings::FileChanged(const FileEvent& event) {
  // An old file of the folder as it was, never one the run made itself.
  if (event.kind == FileEventKind::kKept && before_.contains(event.from)) {
    keptBeside_.push_back(KeptBesideNote(event.from, event.file, event.records));
  }
}

std::vector<FileNote> UpdateWarnings::Found(const std::map<std::string, std::uint64_t>& after, bool failed) const {
  std::vector<FileNote> warnings = entries_;
  if (unlisted_) warnings.push_back(*unlisted_);
  for (const auto& [name, length] : before_) {
    if (std::optional<FileWarning> warning = WarningOfFile(names_, name, length, after.contains(name), failed)) {
      warnings.push_back(std::move(warning->note));
    }
  }
  warnings.insert(warnings.end(), keptBeside_.begin(), keptBeside_.end());
  // Two trade dossiers of one code share their files: each conversion of them runs twice.
  const std::vector<FileNote> shared = SharedTradeCodeNotes(code_, tradeCodes_);
  warnings.insert(warnings.end(), shared.begin(), shared.end());
  return warnings;
}

std::vector<FileNote> UpdateWarnings::FoundAfter(FileSystem& fs, const std::string& folder) const {
  std::map<std::string, std::uint64_t> after;
  std::optional<FileNote> unlisted;
  try {
    for (const std::string& name : fs.ListFolder(folder)) {
      const std::optional<FileStatus> status = fs.Status(folder + name);
      if (status && status->kind == FileStatus::Kind::kRegular) after[name] = status->length;
    }
  } catch (const FileError& error) {
    after = before_;
    unlisted = Unlisted(error);
  }
  std::vector<FileNote> warnings = Found(after, false);
  if (unlisted && !unlisted_) warnings.push_back(*unlisted);
  return warnings;
}

}  // namespace du
