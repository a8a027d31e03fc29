/*
 * Picks one fixed sentence by the kind of file, with a second switch that refines the choice for
 * kOther alone.
 */
#include "records/file_kind_text.h"

#include "base/messages.h"

namespace du {

std::string WhatItIs(FileStatus::Kind kind, SpecialFile special) {
  switch (kind) {
    case FileStatus::Kind::kSymbolicLink: return Tr("it is a symbolic link, which the update never follows");
    case FileStatus::Kind::kFolder: return Tr("it is a folder, not a regular file");
    case FileStatus::Kind::kOther:
      switch (special) {
        case SpecialFile::kFifo: return Tr("it is a FIFO, not a regular file");
        case SpecialFile::kSocket: return Tr("it is a socket, not a regular file");
        case SpecialFile::kDevice: return Tr("it is a device, not a regular file");
        // This break leaves only the inner switch; the one after it leaves the outer, so kUnknown
        // ends at the general sentence below.
        case SpecialFile::kUnknown: break;
      }
      break;
    case FileStatus::Kind::kRegular: break;
  }
  return Tr("it is not a regular file");
}

}  // namespace du
