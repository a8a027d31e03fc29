// A file system that forwards every operation to another one and counts what a run asks of
// it: system-call-sized reads and writes, and every flush with the time it took. It is safe
// for one thread at a time only, and says so: a run on it gives its copies one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/file_system.h"
#include "records/forwarding_file.h"

namespace du::bench {

struct FileSystemCounts {
  std::int64_t opens = 0;
  std::int64_t reads = 0;
  std::uint64_t bytesRead = 0;
  std::int64_t writes = 0;
  std::uint64_t bytesWritten = 0;
  std::int64_t fileFlushes = 0;    // File::Sync
  std::int64_t folderFlushes = 0;  // FileSystem::SyncFolder
  std::int64_t wholeFlushes = 0;   // anything that flushes a whole file system
  double flushSeconds = 0;         // the time spent in all of them
  std::int64_t removes = 0;
  double removeSeconds = 0;        // deleting a large file frees its blocks: it takes time
  std::int64_t renames = 0;

  std::int64_t Flushes() const { return fileFlushes + folderFlushes + wholeFlushes; }
};

class CountingFileSystem final : public FileSystemWrapper {
 public:
  explicit CountingFileSystem(FileSystem& base) : FileSystemWrapper(base), base_(base) {}

  const FileSystemCounts& Counts() const { return counts_; }

  // The base's, but one thread at a time: the counts are kept unguarded.
  FileSystemCapabilities Capabilities() const override {
    FileSystemCapabilities capabilities = base_.Capabilities();
    capabilities.threadSafe = false;
    return capabilities;
  }
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;

 private:
  FileSystem& base_;
  FileSystemCounts counts_;
};

}  // namespace du::bench
