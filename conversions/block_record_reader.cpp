/*
 * Serves records out of one buffer, which is refilled only when the wanted number lies outside the
 * block it holds.
 */
#include "conversions/block_record_reader.h"

#include <algorithm>
#include <stdexcept>

namespace du {

BlockRecordReader::BlockRecordReader(RecordFile file, std::size_t recordsPerBlock)
    : file_(std::move(file)), perBlock_(std::max<std::size_t>(1, recordsPerBlock)),
      block_(perBlock_ * file_.RecordLength()) {}

ConstByteSpan BlockRecordReader::Read(std::int64_t number) {
  if (number < 1) throw std::logic_error("record numbers start at 1: " + file_.Path());
  const auto perBlock = static_cast<std::int64_t>(perBlock_);
  const std::size_t length = file_.RecordLength();
  if (firstInBlock_ == 0 || number < firstInBlock_ || number >= firstInBlock_ + perBlock) {
    // Rounds down to a block boundary: with 1024 records per block, record 1500 gives 1499 / 1024
    // * 1024 + 1 = 1025.
    firstInBlock_ = (number - 1) / perBlock * perBlock + 1;
    const std::size_t got = file_.Raw().ReadAt(static_cast<std::uint64_t>(firstInBlock_ - 1) * length, block_);
    // After a short read the buffer's tail would still hold records of the previous block.
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(got), block_.end(), Byte{0});
  }
  return ConstByteSpan(block_).subspan(static_cast<std::size_t>(number - firstInBlock_) * length, length);
}

}  // namespace du
