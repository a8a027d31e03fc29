// The size and SHA-256 of every file of a dossier folder, read on threads of their own while
// the update converts, for the backup taken just before its commit journal.
//
// The update never changes a byte of a file that was in the dossier before the run (each file
// it changes is written anew beside it), so what is read of such a file while the run goes on
// is still what the file holds when the backup is taken, as long as its status is unchanged:
// the same file, the same length, the same time of its last change. A digest is given out only
// for that status; a file changed since, or not read in time, is read by the backup itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "records/file_system.h"
#include "records/folder_copying.h"

namespace du {

class EarlyDigests {
 public:
  // Starts reading the files `names` of `folder` (ending in the separator) through `fs` on
  // `threads` threads, largest first; with no thread, reads them all before it returns. With
  // threads, `fs` must be usable from several (Capabilities().threadSafe). `fs` must outlive
  // this object.
  EarlyDigests(FileSystem& fs, std::string folder, std::vector<std::string> names, unsigned threads);
  // Stops the reading and waits for the threads.
  ~EarlyDigests();
  EarlyDigests(const EarlyDigests&) = delete;
  EarlyDigests& operator=(const EarlyDigests&) = delete;

  // Starts no further file and waits for those being read: afterwards Of answers from what
  // was read. Called again, does nothing.
  void Stop();
  // The digest of the file `name`, when it was read whole while its status was `now`
  // throughout, held as long as this object; none when it was not read (yet), could not be
  // read, or has changed since. Only after Stop.
  const FileDigest* Of(const std::string& name, const FileStatus& now) const;

 private:
  struct Read {
    FileStatus status;
    FileDigest digest;
  };
  void Work();

  FileSystem& fs_;
  std::string folder_;
  std::vector<std::string> names_;  // largest first
  std::unordered_map<std::string, std::size_t> indexOf_;  // each name's place in names_
  std::vector<std::optional<Read>> read_;  // each written by the one thread that took its name
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace du
