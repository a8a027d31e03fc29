#include "run/run_log.h"

#include "base/errors.h"
#include "base/messages.h"

namespace du {
namespace {

std::string WhatItIs(FileStatus::Kind kind) {
  switch (kind) {
    case FileStatus::Kind::kSymbolicLink: return Tr("it is a symbolic link, which the log is never written through");
    case FileStatus::Kind::kFolder: return Tr("it is a folder, not a regular file");
    case FileStatus::Kind::kRegular:
    case FileStatus::Kind::kOther: break;
  }
  return Tr("it is not a regular file (a FIFO, a socket or a device)");
}

}  // namespace

RunLog::RunLog(FileSystem& fs, const std::string& path) {
  // Told in the log's own words first; the opening itself refuses the same names, should one
  // be put there meanwhile.
  const std::optional<FileStatus> status = fs.Status(path);
  if (status && status->kind != FileStatus::Kind::kRegular) throw FileError(op::kOpenLog, path, WhatItIs(status->kind));
  file_ = fs.Open(path, OpenMode::kAppend);
  // A file of other names (a hard link that someone made of another file, one they may not
  // write themselves) is never written: the log would change that file too.
  if (file_->Status().links > 1) {
    file_.reset();
    throw FileError(op::kOpenLog, path, Tr("it has other names (hard links), which a log is never written through"));
  }
}

void RunLog::Append(std::string_view block) {
  // The offset is the log's end at that moment, whatever is given here.
  file_->WriteAt(0, ConstByteSpan(reinterpret_cast<const Byte*>(block.data()), block.size()));
  file_->Sync();
}

}  // namespace du
