// A data file opened for records of a fixed length.
//
// Record n (from 1) occupies bytes (n - 1) * L to n * L - 1. Reading past the end gives zero
// bytes; writing past the end extends the file. The record count is the length divided by
// the record length, a partial last record not counted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/file_system.h"

namespace du {

// The largest record count the old releases' conversions can hold in their 16-bit counts.
inline constexpr std::int64_t kMaxCount16 = 32767;

class RecordFile {
 public:
  // Opens `path` for records of `recordLength` bytes; a missing file is created empty. With
  // OpenMode::kRead, an existing file is opened for reading only (a missing one is an error).
  RecordFile(FileSystem& fs, const std::string& path, std::size_t recordLength, OpenMode mode = OpenMode::kCreate);
  // The records of a file already open.
  RecordFile(std::unique_ptr<File> file, std::size_t recordLength);

  std::int64_t Count();
  // The record count where it is held in a 16-bit integer: more than 32767 records end the
  // run, before anything of the file is written.
  std::int16_t Count16();

  void Read(std::int64_t number, ByteSpan record);
  void Write(std::int64_t number, ConstByteSpan record);

  std::size_t RecordLength() const { return recordLength_; }
  const std::string& Path() const { return file_->Path(); }
  File& Raw() { return *file_; }
  // Closes the file now, releasing any lock taken on it; nothing is read or written after.
  void Close() { file_.reset(); }

 private:
  std::unique_ptr<File> file_;
  std::size_t recordLength_;
};

// Ends the run when `count` records of `path` do not fit a 16-bit count.
std::int16_t CheckCount16(std::int64_t count, const std::string& path);

}  // namespace du
