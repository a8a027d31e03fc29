// The run's log (--log FILE): a file the administrator names, that each run appends to, one
// block of text per dossier, written whole and flushed as soon as that dossier ends, so that
// a run stopped anywhere leaves every dossier it finished in the log.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "records/file_system.h"

namespace du {

class RunLog {
 public:
  // Opens `path` once, to append to it, creating it readable and writable by its creator
  // only when it is missing. A name that is a symbolic link (never followed), a folder, a
  // FIFO or anything but a regular file is refused (opening never waits), as is a missing
  // folder: a FileError naming the log and the reason, before any dossier changes.
  RunLog(FileSystem& fs, const std::string& path);

  // Writes `block` at the end of the log in one write, then flushes the log to disk.
  void Append(std::string_view block);

 private:
  std::unique_ptr<File> file_;
};

}  // namespace du
