// Publish, then delete: a file that a conversion produces or rewrites is written under a
// temporary name in the dossier folder, flushed to disk, and only then renamed over its
// final name. A reader of the folder sees the old file or the complete new one, never half
// of one; the caller deletes an old file only after its new file is published.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "records/file_system.h"

namespace du {

class PublishedFile {
 public:
  // Creates the temporary file beside `finalPath` (emptied if an earlier run left it).
  // `permissionSource` is the file whose owner, group and permissions the file takes when
  // nothing has the final name yet (the file it is converted from); "" for none.
  PublishedFile(FileSystem& fs, std::string finalPath, std::string permissionSource = {});
  // Removes the temporary file when Publish() was not reached.
  ~PublishedFile();
  PublishedFile(const PublishedFile&) = delete;
  PublishedFile& operator=(const PublishedFile&) = delete;

  File& Out() { return *out_; }

  // Flushes the data, gives the file the owner, group and permissions of the file it
  // replaces (else of the permission source, if any), renames it over the final name and
  // flushes the folder.
  void Publish();
  // The same, the file staying open for the caller, with any lock taken on it.
  std::unique_ptr<File> PublishKeepingOpen();

 private:
  void TakeTheName();

  FileSystem& fs_;
  std::string finalPath_;
  std::string permissionSource_;
  std::string tempPath_;
  std::unique_ptr<File> out_;
  bool published_ = false;
};

// The ending of every temporary name, so that a later run can recognise what an
// interrupted run left behind. Such files are never the only copy of any data: an old file
// is deleted only once its new file is published.
inline constexpr std::string_view kTemporarySuffix = ".dossier-update-tmp";

// The folder part of a path, "" for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace du
