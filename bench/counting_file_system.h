// A file system that forwards every operation to another one and counts what a run asks of
// it: system-call-sized reads and writes, and every flush with the time it took.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/file_system.h"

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

class CountingFileSystem final : public FileSystem {
 public:
  explicit CountingFileSystem(FileSystem& base) : base_(base) {}

  const FileSystemCounts& Counts() const { return counts_; }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool Exists(const std::string& path) override { return base_.Exists(path); }
  std::optional<FileStatus> Status(const std::string& path) override { return base_.Status(path); }
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void CopyPermissions(const std::string& from, const std::string& to) override { base_.CopyPermissions(from, to); }
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;
  std::vector<std::string> ListFolder(const std::string& folder) override { return base_.ListFolder(folder); }

 private:
  FileSystem& base_;
  FileSystemCounts counts_;
};

}  // namespace du::bench
