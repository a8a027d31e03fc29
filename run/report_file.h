// The report of a batch, written where the administrator asked, often in a folder that other
// users can write too (/tmp). The folder is opened once, before any dossier changes, and
// checked by creating and removing a probe in it; the report is then written under a name
// nobody can guess, created exclusively (a link, a FIFO or a file planted there is never
// written through, nor waited on), flushed, and renamed over the report's name, so that a
// reader finds the old report or the whole new one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "records/file_system.h"

namespace du {

class ReportFile {
 public:
  // Opens the folder of `path` ("" and a bare name: the current folder) and checks that the
  // report can be written there: a missing folder, a report name that is a folder, a link
  // or anything but a regular file, or a folder where nothing can be created, is a
  // FileError naming the report and the reason, before anything else happens.
  ReportFile(FileSystem& fs, std::string path);

  // Puts `text` in place as the report. A report it replaces keeps its permissions (and owner
  // and group, where allowed); a new one is its creator's alone. A failure leaves the report
  // as it was and removes what this call created; the FileError keeps the system's reason.
  void Write(std::string_view text);

 private:
  // A name in the report's folder that nobody can guess.
  std::string TemporaryPath() const;
  // Refuses a report name that holds anything but a regular file.
  void CheckReportName();

  std::string path_;
  std::unique_ptr<FileSystem> folder_;
};

}  // namespace du
