/*
 * Replaces a report in one step, through a folder handle that the constructor opens and Write
 * reuses. The constructor proves early that a file can be created there, so that a long batch does
 * not end without a place for its report. Write fills a temporary file beside the report and
 * renames it into place.
 */
#include "run/report_file.h"

#include "base/errors.h"
#include "base/messages.h"
#include "base/path_syntax.h"
#include "base/random_token.h"
#include "records/published_file.h"

namespace du {
namespace {

// Removes a file this run created, after a failure: a second failure here must not hide
// the reason of the first, which the caller throws on.
void RemoveAfterFailure(FileSystem& fs, const std::string& path) {
  try {
    fs.Remove(path);
  } catch (const FileError&) {
  }
}

// Creates `path` exclusively, writes `text`, flushes it; removes it again on failure.
void WriteNewFile(FileSystem& fs, const std::string& path, std::string_view text) {
  // Opened outside the try: when the name is already taken, the file there is not this run's and
  // must not be removed.
  const std::unique_ptr<File> file = fs.Open(path, OpenMode::kCreateNew);
  try {
    file->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(text.data()), text.size()));
    file->Sync();
  } catch (...) {
    RemoveAfterFailure(fs, path);
    throw;
  }
}

std::string WhatItIs(FileStatus::Kind kind) {
  switch (kind) {
    case FileStatus::Kind::kSymbolicLink: return Tr("it is a symbolic link, which the update never follows");
    case FileStatus::Kind::kFolder: return Tr("it is a folder, not a regular file");
    case FileStatus::Kind::kRegular:
    case FileStatus::Kind::kOther: break;
  }
  return Tr("it is not a regular file");
}

}  // namespace

ReportFile::ReportFile(FileSystem& fs, std::string path) : path_(std::move(path)) {
  const std::string name = path_.substr(FolderOf(path_).size());
  if (!IsPlainFileName(name)) throw FileError(op::kWriteReport, path_, Tr("it names no file in a folder"));
  folder_ = fs.OpenFolder(FolderOf(path_));
  CheckReportName();
  const std::string probe = TemporaryPath();
  WriteNewFile(*folder_, probe, "");
  folder_->Remove(probe);
}

std::string ReportFile::TemporaryPath() const { return path_ + "." + RandomToken() + std::string(kTemporarySuffix); }

void ReportFile::CheckReportName() {
  const std::optional<FileStatus> status = folder_->Status(path_);
  // A name that holds nothing passes, as the first report creates it.
  if (status && status->kind != FileStatus::Kind::kRegular) throw FileError(op::kWriteReport, path_, WhatItIs(status->kind));
}

void ReportFile::Write(std::string_view text) {
  // Checked again, since the name may have changed hands after the constructor looked.
  CheckReportName();
  const std::string temporary = TemporaryPath();
  WriteNewFile(*folder_, temporary, text);
  try {
    // Done before the rename, so that the new report never appears under its name with other
    // permissions than the old one had.
    if (Exists(*folder_, path_)) folder_->CopyPermissions(path_, temporary);
    folder_->Rename(temporary, path_);
  } catch (...) {
    RemoveAfterFailure(*folder_, temporary);
    throw;
  }
  folder_->SyncFolder(FolderOf(path_));
}

}  // namespace du
