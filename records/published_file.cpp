/*
 * Writes go to a temporary sibling file, and both publishing calls flush it before TakeTheName
 * sets its permissions, renames it and flushes the folder.
 */
#include "records/published_file.h"

#include "base/path_syntax.h"

namespace du {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of(kFolderSeparators);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

PublishedFile::PublishedFile(FileSystem& fs, std::string finalPath, std::string permissionSource)
    : fs_(fs),
      finalPath_(std::move(finalPath)),
      permissionSource_(std::move(permissionSource)),
      tempPath_(finalPath_ + std::string(kTemporarySuffix)) {
  out_ = fs_.Open(tempPath_, OpenMode::kReplace);
}

PublishedFile::~PublishedFile() {
  if (published_) return;
  // Closed first, so that no handle is open on the file when it is removed.
  out_.reset();
  try {
    if (Exists(fs_, tempPath_)) fs_.Remove(tempPath_);
  } catch (...) {
    // Already failing: the next run removes what is left.
  }
}

void PublishedFile::Publish() {
  out_->Sync();
  out_.reset();
  TakeTheName();
}

std::unique_ptr<File> PublishedFile::PublishKeepingOpen() {
  out_->Sync();
  TakeTheName();
  return std::move(out_);
}

void PublishedFile::TakeTheName() {
  // Permissions are copied before the rename, so the final name never appears with the temporary
  // file's initial ones.
  if (Exists(fs_, finalPath_)) {
    fs_.CopyPermissions(finalPath_, tempPath_);
  } else if (!permissionSource_.empty() && Exists(fs_, permissionSource_)) {
    fs_.CopyPermissions(permissionSource_, tempPath_);
  }
  fs_.Rename(tempPath_, finalPath_);
  // Set before the folder flush: if that throws, the rename has already happened and the
  // destructor has nothing to clean up.
  published_ = true;
  fs_.SyncFolder(FolderOf(finalPath_));
}

}  // namespace du
