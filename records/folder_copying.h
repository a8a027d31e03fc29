// What a backup needs of the system beyond the file-system seam: folders of its own, the
// space left for them, and whole-file copies that may share blocks with their originals.
//
// The run itself never needs any of this, so it is no part of FileSystem: the POSIX and
// Windows file systems implement it besides (SystemFolderCopying), and a test that fakes a
// backup's storage implements these four operations and nothing else. Every failure throws
// FileError naming the operation, the path and the system's reason. The methods may be called
// from several threads at once where the file system's Capabilities().threadSafe holds.
#pragma once

#include <cstdint>
#include <string>

#include "records/file_system.h"

namespace du {

class FolderCopying {
 public:
  virtual ~FolderCopying() = default;

  // Creates a folder that only its creator may read, write and enter (on Windows: with the
  // access list its parent passes on). An existing name, even a folder, is an error; so is
  // a missing parent. Durable once the parent folder is flushed.
  virtual void MakeFolder(const std::string& path) = 0;
  // Removes an empty folder. A missing folder, or one that holds anything, is an error.
  virtual void RemoveFolder(const std::string& path) = 0;
  // The bytes that this process, not being root, may still write on the file system that
  // holds `folder` (within any quota). A missing folder is an error.
  virtual std::uint64_t FreeSpace(const std::string& folder) = 0;
  // Creates the new file `to` holding the bytes of the regular file `from`, and returns once
  // they have reached the disk (not `to`'s name: flush its folder). Where the file system
  // shares blocks (Capabilities().sharesBlocks) and the volume can, the copy is a reflink:
  // it shares every block of `from`, costs neither time nor space, and either file changes
  // alone when written later; elsewhere it is a whole copy, every byte written and flushed.
  // `from` is never followed as a link: a link, a folder or any other file that is not a
  // regular file is an error naming it, and so is a missing `from`. `to` starts readable and
  // writable by its creator only, where the system has permission bits. An existing `to`
  // may be an error. On failure `to` may be left, partly written: the caller removes it.
  virtual void ReflinkOrCopy(const std::string& from, const std::string& to) = 0;
};

// The system's own: the same object as SystemFileSystem().
FolderCopying& SystemFolderCopying();

// A whole copy made through the seam: `from` opened for reading, `to` replaced (created, or
// emptied), every byte written in large blocks, then `to` flushed. What ReflinkOrCopy does
// where blocks cannot be shared; a test's storage makes its copies this way through the file
// system it fails. On failure `to` may be left partly written: the caller removes it.
void CopyWholeFile(FileSystem& fs, const std::string& from, const std::string& to);

}  // namespace du
