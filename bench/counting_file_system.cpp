/*
 * Counts the operations on their way to the base file system, and times flushes and removals. Each
 * opened file is wrapped so that its reads, writes and flushes add to the counts of the file
 * system that opened it.
 */
#include "counting_file_system.h"

#include <chrono>

#include "records/forwarding_file.h"

namespace du::bench {
namespace {

// Runs `operation` and adds its time to `seconds`.
template <class Operation>
void Timed(double& seconds, const Operation& operation) {
  const auto start = std::chrono::steady_clock::now();
  // If this throws, no time is added.
  operation();
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CountingFile final : public ForwardingFile {
 public:
  CountingFile(std::unique_ptr<File> file, FileSystemCounts& counts) : ForwardingFile(std::move(file)), counts_(counts) {}

  std::size_t ReadAt(std::uint64_t offset, ByteSpan dst) override {
    // Reading first means that a read that throws is not counted, and a short one adds only the
    // bytes it got.
    const std::size_t got = ForwardingFile::ReadAt(offset, dst);
    ++counts_.reads;
    counts_.bytesRead += got;
    return got;
  }
  void WriteAt(std::uint64_t offset, ConstByteSpan src) override {
    ForwardingFile::WriteAt(offset, src);
    ++counts_.writes;
    counts_.bytesWritten += src.size();
  }
  void Sync() override {
    // Counted before the call, unlike reads and writes, so a failing flush still shows.
    ++counts_.fileFlushes;
    // The base class is named because a plain Sync() would call this override again without end.
    Timed(counts_.flushSeconds, [&] { ForwardingFile::Sync(); });
  }

 private:
  // Belongs to the CountingFileSystem, which must outlive the file.
  FileSystemCounts& counts_;
};

}  // namespace

std::unique_ptr<File> CountingFileSystem::Open(const std::string& path, OpenMode mode) {
  ++counts_.opens;
  return std::make_unique<CountingFile>(base_.Open(path, mode), counts_);
}

void CountingFileSystem::Remove(const std::string& path) {
  ++counts_.removes;
  Timed(counts_.removeSeconds, [&] { base_.Remove(path); });
}

void CountingFileSystem::Rename(const std::string& from, const std::string& to) {
  ++counts_.renames;
  base_.Rename(from, to);
}

void CountingFileSystem::SyncFolder(const std::string& folder) {
  ++counts_.folderFlushes;
  Timed(counts_.flushSeconds, [&] { base_.SyncFolder(folder); });
}

void CountingFileSystem::SyncAll(const std::string& folder) {
  ++counts_.wholeFlushes;
  // File, folder and whole flushes share one total of seconds.
  Timed(counts_.flushSeconds, [&] { base_.SyncAll(folder); });
}

}  // namespace du::bench
