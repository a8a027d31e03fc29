// The plain file work the figures are measured against, and the file handling around the
// runs: a plain buffered copy with the flushes of a published file, folder copies that set up
// each run, and the listing that tells which files a run produced.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace du::bench {

// The block a plain copy reads and writes at once: the same megabyte as the copy engine.
inline constexpr std::size_t kPlainCopyBlock = std::size_t{1} << 20;

// Copies `from` into the new file `to` through `buffer` (read once, written once), then
// flushes the file's data and its folder, as a conversion does when it publishes a file.
// Returns the bytes copied.
std::uint64_t PlainCopy(const std::string& from, const std::string& to, std::vector<std::uint8_t>& buffer);

// Copies the named files of folder `from` into folder `to` (read once, written once), then
// flushes them all to disk at once: the cheapest durable copy of a set of files.
void PlainCopyFiles(const std::string& from, const std::vector<std::string>& names, const std::string& to,
                    std::vector<std::uint8_t>& buffer);

// Copies every file of folder `from` into `to` (created; it must not exist) as `cp` does,
// inside the kernel, then flushes the whole file system, so that a run measured next finds its
// inputs in the page cache and has no one else's writes to flush.
void CopyFolder(const std::string& from, const std::string& to);

// Copies one file for a run to work on, then flushes the whole file system (as CopyFolder).
void StageFile(const std::string& from, const std::string& to);
// The same for the named files of folder `from`, into folder `to`.
void StageFiles(const std::string& from, const std::vector<std::string>& names, const std::string& to);

// Removes `folder` with everything in it, and creates it empty.
void Recreate(const std::string& folder);

// Flushes the file system that holds `folder`, then waits `seconds`: the disk finishes what
// the set-up of a measurement gave it (the blocks of deleted files are given back to it as
// they are deleted) before the measurement starts.
void Settle(const std::string& folder, double seconds);

// Returns once everything written to the file system holding `path` has reached the disk.
void SyncFileSystem(const std::string& path);

// The total size of the files of a folder (not recursive).
std::uint64_t FolderBytes(const std::string& folder);

// What tells a file that a run replaced or rewrote from the one it found.
struct FileState {
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileState&) const = default;
};
std::map<std::string, FileState> ListFiles(const std::string& folder);

// The names of `after` that are new or changed since `before`, with their sizes.
std::map<std::string, std::uint64_t> ProducedFiles(const std::map<std::string, FileState>& before,
                                                   const std::map<std::string, FileState>& after);

// The free bytes of the file system that holds `path`.
std::uint64_t FreeBytes(const std::string& path);

// The kind of file system that holds `path` ("ext4", "xfs", "btrfs", "tmpfs", or its magic
// number in hexadecimal), for the run's notes.
std::string FileSystemType(const std::string& path);

}  // namespace du::bench
