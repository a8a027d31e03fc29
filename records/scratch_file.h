// A scratch file: room on disk for bytes a run keeps aside instead of in memory.
//
// The file is created in the system's folder for temporary files and has no name anyone
// else can open, replace or redirect: on POSIX systems an unnamed file (O_TMPFILE, or a
// file removed as soon as it is created where the file system cannot make unnamed ones),
// readable and writable by its creator only; on Windows a new file of a random name that
// no other handle may share and that the system deletes when it is closed. It goes when it
// is closed, or when the process ends, whichever way it ends.
//
// Its Path() is the folder it lives in: a failing read or write (a full disk) throws
// FileError naming the operation on "a scratch file in" that folder, so that whoever reads
// the message knows which disk ran out of room.
#pragma once

#include <memory>
#include <string>

#include "records/file_system.h"

namespace du {

// The folder where scratch files go: $TMPDIR when set, else /tmp (POSIX); GetTempPathW
// (Windows).
std::string ScratchFolder();

// Creates an empty scratch file in ScratchFolder(). Failure: FileError naming that folder.
std::unique_ptr<File> OpenScratchFile();

}  // namespace du
