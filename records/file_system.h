// The one seam between the conversions and the file system.
//
// Every open, read, write, flush, rename, delete and length goes through these two small
// interfaces. The POSIX implementation is the real one; tests substitute versions that fail
// or stop at a chosen operation. Every failing operation throws FileError naming the
// operation, the file and the system's reason; no operation reports failure otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/bytes.h"

namespace du {

// What the file system holds under a name. A symbolic link is described as itself, never
// followed.
struct FileStatus {
  enum class Kind { kRegular, kSymbolicLink, kFolder, kOther };
  Kind kind = Kind::kRegular;
  std::uint64_t length = 0;
  std::int64_t modified = 0;  // when the bytes last changed, in nanoseconds since 1970
  // The file's identity: two names with the same device and file number are the same file,
  // and a copy of a file, even restored with the same bytes and times, has another one.
  std::uint64_t device = 0;
  std::uint64_t fileNumber = 0;

  bool operator==(const FileStatus&) const = default;
};

enum class OpenMode {
  kRead,     // an existing file, for reading; a missing file is an error
  kCreate,   // for reading and writing; a missing file is created empty, an existing one kept
  kReplace,  // for reading and writing; created empty, or emptied when it exists
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to dst.size() bytes at `offset` and returns how many were read: fewer only when
  // the file ends first (none at or past the end).
  virtual std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) = 0;
  // Writes all of `src` at `offset`; writing past the end extends the file.
  virtual void WriteAt(std::uint64_t offset, ConstByteSpan src) = 0;
  virtual std::uint64_t Length() = 0;
  // Returns once the file's data has reached the disk.
  virtual void Sync() = 0;
  // Asks the system to start writing the file's data to the disk, without waiting for it:
  // a later flush then has less left to do. Only a hint; it makes nothing durable.
  virtual void StartWriteBack() {}
  // Takes an exclusive advisory lock on the file without waiting; false when another
  // process holds it. The lock lasts until the file is closed.
  virtual bool TryLockExclusive() = 0;
  virtual const std::string& Path() const = 0;
  // What the file system holds for this open file now (its kind is always kRegular).
  virtual FileStatus Status() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file. The last part of the path is never followed when it is a symbolic
  // link, and opening never waits (for a writer of a FIFO, a device): a link, a folder or any
  // other file that is not a regular file is an error naming it, and a file created here
  // starts readable and writable by its creator only.
  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  // True when something of that exact name exists (a folder, or a symbolic link even when
  // it leads nowhere: opening it then fails).
  virtual bool Exists(const std::string& path) = 0;
  // What the name holds, not following a symbolic link; nothing when there is no such name.
  virtual std::optional<FileStatus> Status(const std::string& path) = 0;
  // Removes a file; a missing file is an error.
  virtual void Remove(const std::string& path) = 0;
  // Renames `from` to `to`, atomically replacing `to` when it exists.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Gives `to` the permission bits of `from`, and its owner and group where allowed. From a
  // folder, `to` takes its read and write bits only. `to` is never followed as a link.
  virtual void CopyPermissions(const std::string& from, const std::string& to) = 0;
  // Returns once the folder's entries (creations, renames, removals) have reached the disk.
  virtual void SyncFolder(const std::string& folder) = 0;
  // Returns once everything written so far to the file system that holds `folder` (file
  // data, lengths and folder entries) has reached the disk. A file system that cannot do
  // this throws FileError, which is what the default does.
  virtual void SyncAll(const std::string& folder);
  // The names (not paths) of the entries of a folder; a missing folder is an error.
  virtual std::vector<std::string> ListFolder(const std::string& folder) = 0;

  // For copies of a whole dossier folder (backups). The defaults throw FileError: a file
  // system that keeps no folders of its own has none of these.
  // Creates a folder that only its creator may read, write and enter; an existing name is an
  // error.
  virtual void MakeFolder(const std::string& path);
  // Removes an empty folder.
  virtual void RemoveFolder(const std::string& path);
  // The bytes a writer that is not root may still use on the file system holding `folder`.
  virtual std::uint64_t FreeSpace(const std::string& folder);
  // Creates the new file `to` sharing every block of the regular file `from` (a reflink:
  // written later, either one changes alone), flushed, and returns true, when the file system
  // can; returns false with nothing created when it cannot, which is what the default does.
  virtual bool CloneFile(const std::string& from, const std::string& to);
};

// The real file system. It keeps no state of its own: different files may be opened, read
// and written from several threads at once.
FileSystem& PosixFileSystem();

}  // namespace du
