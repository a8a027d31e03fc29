// What a backup needs of the system beyond the file-system seam: folders of its own, the
// space left for them, and whole-file copies that may share blocks with their originals,
// each done in one folder opened once (a view, records/folder_view.h).
//
// The run itself never needs any of this, so it is no part of FileSystem: the POSIX and
// Windows file systems implement it besides (SystemFolderCopying), and so do the memory and
// the storages of tests. Every failure throws FileError naming the operation, the path and
// the system's reason. The methods may be called from several threads at once where the file
// system's Capabilities().threadSafe holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/sha256.h"
#include "records/file_system.h"

namespace du {

class FolderView;

// Receives the bytes of a whole copy as they are copied, block after block from the start.
using CopiedBytes = std::function<void(ConstByteSpan)>;

// How FolderCopying::ReflinkOrCopyReading made a copy.
enum class CopyMade {
  kSharedBlocks,  // a reflink: the copy shares every block of its original; no byte was read
  kWholeSeen,     // a whole copy, every byte of which went through the reader before it was written
  kWholeUnseen,   // a whole copy whose bytes the reader never saw (the system copied them)
};

class FolderCopying {
 public:
  virtual ~FolderCopying() = default;

  // The view of `folder` in which backups are made (the folder itself and the names directly
  // in it, as FileSystem::OpenFolder): where the system has folder handles, through one
  // opened now, so that nothing it creates, changes or removes can be sent elsewhere by a
  // folder renamed or replaced by a link afterwards. On the system's own, a link named here
  // is followed, once; in a view, `folder` is the view's folder or a folder directly in it,
  // never followed as a link. A missing folder, or one that is not a folder, is an error.
  virtual std::unique_ptr<FolderView> OpenCopyingFolder(const std::string& folder) = 0;
  // Creates a folder that only its creator may read, write and enter (on Windows: with the
  // access list its parent passes on). An existing name, even a folder or a link, is an
  // error; so is a missing parent. Durable once the parent folder is flushed.
  virtual void MakeFolder(const std::string& path) = 0;
  // Removes an empty folder. A missing folder, or one that holds anything, is an error.
  virtual void RemoveFolder(const std::string& path) = 0;
  // The bytes that this process, not being root, may still write on the file system that
  // holds `folder` (within any quota). A missing folder is an error.
  virtual std::uint64_t FreeSpace(const std::string& folder) = 0;
  // How many more files this process may make on the file system of `folder` (its free
  // inodes), where the file system counts them; nothing elsewhere (this default). Never throws.
  virtual std::optional<std::uint64_t> FreeFileNames(const std::string& /*folder*/) { return std::nullopt; }
  // Creates the new file `to` holding the bytes of the open file `from` (opened for reading
  // through any file system), and returns once they have reached the disk (not `to`'s name:
  // flush its folder). Where the file system shares blocks (Capabilities().sharesBlocks) and
  // the volume can, the copy shares every block of `from` (a reflink), costs neither time nor
  // space, and either file changes alone when written later; elsewhere it is a whole copy,
  // every byte written and flushed. An existing `to`, even a link or a FIFO, is an error
  // ("File exists"); `to` starts readable and writable by its creator only, where the system
  // has permission bits. On failure `to` may be left, partly written: the caller removes it.
  virtual void ReflinkOrCopy(File& from, const std::string& to) = 0;
  // The same, telling how the copy was made. Where this process copies the bytes itself, it
  // hands each block it read from `from` to `reader`, in order from the start, before writing
  // it: the caller learns what the copy holds without reading either file again. By default
  // the copy is ReflinkOrCopy's, its bytes unseen.
  virtual CopyMade ReflinkOrCopyReading(File& from, const std::string& to, const CopiedBytes& /*reader*/) {
    ReflinkOrCopy(from, to);
    return CopyMade::kWholeUnseen;
  }
  // Gives the very file that `from` is open on (opened for reading through any file system)
  // the second name `to`, and returns true once that file's bytes have reached the disk where
  // a file opened for reading can be flushed (not on Windows), and not `to`'s name: flush its
  // folder. The link is made from the open file, never from a name
  // someone could have changed meanwhile: where the system can only link by name, the new
  // name is checked to hold the opened file, and removed again, with a FileError, when it
  // holds another. Returns false, with nothing created, where `to` cannot be a link of
  // `from`: another file system or volume, a file system without links, a file with too many
  // links, a file opened through a file system this one cannot link from. An existing `to`
  // is an error ("File exists"), as is any other failure. Both names then share every byte:
  // only a file that nobody writes any more may be linked into a backup.
  virtual bool HardLink(File& from, const std::string& to) = 0;
  // Gives the file or folder `path` (never followed as a link) the permission bits of
  // `ownership` that a file or folder may take (read and write bits for a file; for a folder
  // those, its search bits and its set-group-ID bit: never more), and its owner and group where the process may set them (as root): elsewhere
  // the owner stays the process's own, the group is set where the process belongs to it, and
  // a group it could not set gets no access. Where the system keeps access lists instead of
  // bits (Windows), `path` keeps those its folder gave it and this does nothing.
  virtual void SetOwnership(const std::string& path, const Ownership& ownership) = 0;
  // Swaps the names of the two entries `a` and `b` of one folder in one step: a reader, and a
  // crash, find each name holding either what it held or what the other held, never neither.
  // Neither is followed as a link. Durable once the folder is flushed. Returns false, with
  // nothing changed, where the system cannot swap names in one step (the caller then takes
  // two renames); any other failure is a FileError.
  virtual bool ExchangeNames(const std::string& /*a*/, const std::string& /*b*/) { return false; }
  // Whether the folder `folder` is the folder of identity `other` (its device and file
  // number) or lies anywhere beneath it, each folder above it being found through its parent
  // ("..") where the system has folder handles, else by its path. A missing folder is an
  // error. By default, where neither can be told, false.
  virtual bool Within(const std::string& /*folder*/, const FileStatus& /*other*/) { return false; }
};

// A view of one folder that also makes backups there.
class FolderView : public FileSystem, public FolderCopying {};

// The system's own: the same object as SystemFileSystem().
FolderCopying& SystemFolderCopying();

// A whole copy through the seam: every byte of `from` written to `to` in large blocks, each
// block handed to `reader` (when given) before it is written, then `to` flushed. The disk is
// asked to start on the copy as it grows, so that the flush has less left to wait for. What
// ReflinkOrCopy does where blocks cannot be shared.
void CopyWholeFile(File& from, File& to, const CopiedBytes& reader = {});

// The size and SHA-256 of a whole file, read block after block from its start.
struct FileDigest {
  std::uint64_t size = 0;
  Sha256Digest digest{};
};
FileDigest DigestOf(File& file);

// Whether two files hold the same bytes, read block after block from their starts side by
// side: far cheaper than a checksum of each, for a copy read back against its original.
bool SameBytes(File& a, File& b);

}  // namespace du
