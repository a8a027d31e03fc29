// The one seam between the conversions and the file system.
//
// Every open, read, write, flush, rename, delete and length goes through these two small
// interfaces, and nothing else does: they hold only what an operating system does. The
// POSIX and Windows implementations are the real ones; tests substitute versions that fail
// or stop at a chosen operation, deriving from FileSystemWrapper and ForwardingFile (records/forwarding_file.h) so
// that they override only what they change. What a file system guarantees beyond the
// contracts below (threads, renames over open files, folder flushes, shared blocks) it
// tells in Capabilities(); callers ask, they do not guess per platform.
//
// Every failing operation throws FileError naming the operation, the file and the system's
// reason; no operation reports failure otherwise. A failed operation may have done part of
// its work (a write some of its bytes), never more than it was asked.
//
// Threads: where Capabilities().threadSafe holds, every method of the file system may be
// called from several threads at once, and so may the methods of different File objects; one
// File is used by one thread at a time. Where it does not hold, one thread at a time uses the
// file system and all its files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace du {

// Who owns a file or folder and its permission bits (07777), where the system keeps them.
struct Ownership {
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;

  bool operator==(const Ownership&) const = default;
};

// What a process may do with the names of a folder (FileSystem::AccessToNames).
struct FolderAccess {
  std::string denied;     // why it may not create, rename and remove names there; "" when it may
  std::string ownerElse;  // the folder's owner when that is another user (its login name, else
                          // "user N"); "" when it is this process's own user, or unknown
  bool privileged = false;  // the process acts as any user (root): being another would not help
  // The folder is sticky and not this process's user's: only the files of that user may be
  // removed or renamed over there.
  bool ownFilesOnly = false;
  std::uint32_t user = 0;  // this process's user, where ownFilesOnly
};

// How fast a file system takes writes (FileSystem::MeasureWriting).
struct WriteSpeed {
  double bytesPerSecond = 0;   // a large file written and flushed
  double secondsPerFile = 0;   // a small file made, written and closed
  double secondsPerFlush = 0;  // a small file flushed
};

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
  // Its owner, group and permission bits; none where the system keeps access lists instead
  // (Windows).
  std::optional<Ownership> ownership = std::nullopt;
  // How many names the file has (its hard links), where the system tells; 1 elsewhere.
  std::uint64_t links = 1;

  // The same file, with the same length and time of its last change: what tells whether a
  // file is still the one seen before. Its owner and permissions are not compared (the commit
  // journal, which keeps statuses, does not keep them, and giving a file its owner changes
  // none of its bytes).
  bool operator==(const FileStatus& other) const {
    return kind == other.kind && length == other.length && modified == other.modified && device == other.device &&
           fileNumber == other.fileNumber;
  }
};

enum class OpenMode {
  kRead,     // an existing file, for reading; a missing file is an error
  kCreate,   // for reading and writing; a missing file is created empty, an existing one kept
  kReplace,  // for reading and writing; created empty, or emptied when it exists
  kCreateNew,  // for reading and writing; created here: any existing name, even a link or a
               // FIFO, is an error ("File exists"), so a name planted by someone else is
               // never written through
  kAppend,   // for writing; a missing file is created empty, an existing one kept; every write
             // goes at the file's end as it is at that moment, whatever offset it is given, so
             // that the writes of several handles and processes follow one another (a log)
};

// What a file system guarantees beyond the contracts of its methods, asked where it matters.
// A field that is false promises nothing; the caller then takes the careful way.
struct FileSystemCapabilities {
  // Files may be used from several threads at once (see "Threads" above), and SyncAll still
  // reaches everything each of them wrote.
  bool threadSafe = false;
  // Rename may replace a file that is open: the open file lives on under no name. Where it
  // may not, the rename fails ("access denied") while any handle holds the file.
  bool renameReplacesOpenFiles = false;
  // SyncFolder makes a folder's entries durable. Where it does not, SyncFolder returns at once
  // and the entries rely on the file system's own journal.
  bool flushesFolders = false;
  // The copy of a backup (FolderCopying::ReflinkOrCopy) shares blocks with its original
  // where the volume can (a reflink); without it, every copy is a whole copy.
  bool sharesBlocks = false;

  bool operator==(const FileSystemCapabilities&) const = default;
};

// What asking for a lease on an open file (File::TryLease) gave.
struct LeaseTaken {
  enum class Kind {
    kHeld,            // held: from now until the file is closed, another process that opens the
                      // file for writing waits for it, and LeaseIntact() turns false
    kOpenForWriting,  // another process has the file open for writing: no lease
    kUnavailable,     // the system gives none here (`reason` says why): nothing keeps writers away
    kNotNeeded,       // no other program can write the file while this one is open (it lives in
                      // memory, or the system's sharing rules keep other writers out)
  };
  Kind kind = Kind::kNotNeeded;
  std::string reason = {};
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to dst.size() bytes at `offset` and returns how many were read: fewer only when
  // the file ends first (none at or past the end). Failure: FileError, `dst` undefined.
  virtual std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) = 0;
  // Writes all of `src` at `offset`; writing past the end extends the file (the gap reads as
  // zeros). Success says nothing of durability: see Sync. Failure: FileError, with any part
  // of `src` written. A file opened with OpenMode::kRead refuses every write.
  virtual void WriteAt(std::uint64_t offset, ConstByteSpan src) = 0;
  // The file's length now, as the writes of every handle left it.
  virtual std::uint64_t Length() = 0;
  // Returns once the file's data and length have reached the disk (not its name: see
  // FileSystem::SyncFolder). Failure: FileError, and nothing is known of what reached it.
  virtual void Sync() = 0;
  // Asks the system to start writing the file's data to the disk, without waiting for it:
  // a later flush then has less left to do. Only a hint; it makes nothing durable and never
  // fails.
  virtual void StartWriteBack() {}
  // Takes an exclusive advisory lock on the file without waiting; false when another
  // process (or another handle) holds it. The lock lasts until the file is closed.
  virtual bool TryLockExclusive() = 0;
  // Takes a lease on the file for this open file (POSIX: a read lease, which the system grants
  // to the file's owner and to a privileged process, where the file system keeps leases): see
  // LeaseTaken. Opens of this process for reading are never in its way. Never throws.
  virtual LeaseTaken TryLease() { return {}; }
  // False once another process asked to open for writing the file whose lease this open file
  // holds: it waits (at most the system's lease-break time) until the file is closed. True
  // where no lease was taken.
  virtual bool LeaseIntact() { return true; }
  // Whether the system keeps the file from being removed or renamed over whatever the
  // permissions say (Linux: its immutable or append-only attribute). Never throws: false where
  // it cannot tell.
  virtual bool ImmutableOrAppendOnly() { return false; }
  // The path the file was opened with, as given (it does not follow a later rename).
  virtual const std::string& Path() const = 0;
  // What the file system holds for this open file now (its kind is always kRegular), even
  // when its name has been renamed or removed since.
  virtual FileStatus Status() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // What this file system guarantees (see FileSystemCapabilities). Never fails, never
  // touches the disk, and gives the same answer every time.
  virtual FileSystemCapabilities Capabilities() const = 0;

  // Opens a regular file. The last part of the path is never followed when it is a symbolic
  // link, and opening never waits (for a writer of a FIFO, a device): a link, a folder or any
  // other file that is not a regular file is an error naming it, and a file created here
  // starts readable and writable by its creator only. A missing file is an error for kRead
  // only; a missing folder on the way is an error for every mode. A creation is durable only
  // once its folder is flushed (SyncFolder).
  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  // What the name holds, not following a symbolic link (a link that leads nowhere is still
  // there); a folder, a FIFO or a device is described too. A missing name, or a missing
  // folder on the way, is no error: nothing. Failure (no permission to look): FileError.
  // Whether a name exists at all: Exists(fs, path).
  virtual std::optional<FileStatus> Status(const std::string& path) = 0;
  // Removes a file's name (a symbolic link itself, never its target); a file still open lives
  // on until it is closed. A missing file, or a folder, is an error. Durable once the folder
  // is flushed.
  virtual void Remove(const std::string& path) = 0;
  // Renames `from` to `to`, atomically replacing `to` when it exists: a reader finds the old
  // file or the new one under `to`, never neither. Neither name is followed as a link. A
  // missing `from` is an error; so is an open `to` where !Capabilities().renameReplacesOpenFiles.
  // Durable once the folders are flushed (SyncFolder), where they can be.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Renames `from` to `to` only while no entry has the name `to`: true when it did, false when
  // `to` was taken, `from` then as it was. Atomic where the system can tell (POSIX:
  // renameat2 with RENAME_NOREPLACE); elsewhere, and by default, `to` is looked for first and
  // then Rename is called, so that a file system built over another one keeps every rename
  // its own.
  virtual bool RenameIfFree(const std::string& from, const std::string& to) {
    if (Status(to).has_value()) return false;
    Rename(from, to);
    return true;
  }
  // Whether this process may create, rename and remove names in `folder`, as the system
  // decides for its effective user and groups (nothing is created to find out). This default
  // says yes: where the system has no such question (Windows, memory), a refusal is met when
  // it comes. Failure (a missing folder): FileError.
  virtual FolderAccess AccessToNames(const std::string& folder);
  // How fast this process writes on the file system of `folder`, measured now on a few
  // files that have no name and go when closed (nothing is left in the folder, and no name
  // appears there, even for a moment). Nothing where the system makes no such file, or the
  // folder takes none (this default).
  virtual std::optional<WriteSpeed> MeasureWriting(const std::string& folder);
  // Gives `to` the permission bits of `from`, and its owner and group where allowed. A file
  // `to` takes read and write bits only, never an execute, set-user-ID, set-group-ID or
  // sticky bit; a folder `to` takes those and its search and set-group-ID bits (a backup's
  // folder takes its dossier folder's); any other `to` is an error. Neither is followed as a link: a link,
  // and a missing `from` or `to`, are errors. Where the system keeps access lists instead
  // of bits (Windows), `to` keeps those its folder gave it and this does nothing.
  virtual void CopyPermissions(const std::string& from, const std::string& to) = 0;
  // Returns once the folder's entries (creations, renames, removals) have reached the disk,
  // where Capabilities().flushesFolders holds, a missing folder then being an error ("" is
  // the current folder); returns at once where it does not.
  virtual void SyncFolder(const std::string& folder) = 0;
  // Returns once everything written so far through this file system to the file system that
  // holds `folder` (file data, lengths and folder entries, where folders can be flushed) has
  // reached the disk: the commit's one flush before its journal. A missing folder may be an
  // error.
  virtual void SyncAll(const std::string& folder) = 0;
  // The names (not paths) of the entries of a folder, in no particular order, without "."
  // and ".."; links are listed, not followed. A missing folder is an error ("" is the
  // current folder).
  virtual std::vector<std::string> ListFolder(const std::string& folder) = 0;
  // A file system that reaches `folder` alone: the folder itself and the names directly in
  // it, spelled as `folder` & name (records/folder_view.h); any other path is refused. In a
  // view, `folder` is the view's own folder or a folder directly in it, which is then opened
  // relative to the view's folder and never through a link (a link there is an error). Where
  // the system has folder handles, the view works through one opened now (on the system's
  // own, a link named here is followed, once): the folder it works in stays that one even when its name is renamed
  // or replaced by a link afterwards, and a missing folder is an error now. Elsewhere (this
  // default) the view checks each path and passes it on to this file system.
  virtual std::unique_ptr<FileSystem> OpenFolder(const std::string& folder);
};

// True when something of that exact name exists: a file, a folder, or a symbolic link even
// when it leads nowhere (opening it then fails). The same look-up as Status.
inline bool Exists(FileSystem& fs, const std::string& path) { return fs.Status(path).has_value(); }

// Whether this process may act as any user (root, on POSIX systems): it then refuses to take
// from files that other users wrote what only they could have decided. Always false where
// files carry no owners in the seam's terms (Windows).
bool ProcessIsPrivileged();

// Raises the number of files this process may hold open at once as far as the system lets it
// (POSIX: the soft limit up to the hard one). A failure changes nothing and is no error.
void AllowManyOpenFiles();

// The real file system of the system the utility runs on; see its Capabilities.
FileSystem& SystemFileSystem();

#ifdef _WIN32
FileSystem& WindowsFileSystem();
#else
FileSystem& PosixFileSystem();
#endif

}  // namespace du
