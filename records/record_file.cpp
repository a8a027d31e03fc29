/*
 * Turns record numbers into byte offsets of an open file, so that callers work with whole records
 * while the file underneath still reads and writes plain bytes.
 */
#include "records/record_file.h"

#include <algorithm>

#include "base/errors.h"
#include "base/messages.h"

namespace du {

// 32767 passes and 32768 throws. Without this check the cast would wrap 32768 to -32768.
std::int16_t CheckCount16(std::int64_t count, const std::string& path) {
  if (count > kMaxCount16) {
    throw DossierError(Substitute(Tr("cannot convert '{1}': it holds {2} records, more than the 32767 its release can count"),
                                  {path, std::to_string(count)}),
                       path);
  }
  return static_cast<std::int16_t>(count);
}

RecordFile::RecordFile(FileSystem& fs, const std::string& path, std::size_t recordLength, OpenMode mode)
    : file_(fs.Open(path, mode)), recordLength_(recordLength) {}

RecordFile::RecordFile(std::unique_ptr<File> file, std::size_t recordLength)
    : file_(std::move(file)), recordLength_(recordLength) {}

// The division rounds down: 250 bytes of 100-byte records count as 2. The record length must not
// be zero.
std::int64_t RecordFile::Count() {
  return static_cast<std::int64_t>(file_->Length() / recordLength_);
}

std::int16_t RecordFile::Count16() { return CheckCount16(Count(), Path()); }

// Record 3 of 100 bytes starts at offset 200. In a file of 250 bytes the read gets 50, and the
// fill zeroes the other 50, so nothing stale stays in the caller's buffer, which must hold a whole
// record.
void RecordFile::Read(std::int64_t number, ByteSpan record) {
  const auto offset = static_cast<std::uint64_t>(number - 1) * recordLength_;
  const std::size_t got = file_->ReadAt(offset, record.first(recordLength_));
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(got), record.begin() + static_cast<std::ptrdiff_t>(recordLength_), Byte{0});
}

void RecordFile::Write(std::int64_t number, ConstByteSpan record) {
  const auto offset = static_cast<std::uint64_t>(number - 1) * recordLength_;
  file_->WriteAt(offset, record.first(recordLength_));
}

}  // namespace du
