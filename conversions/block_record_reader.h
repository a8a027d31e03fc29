// Reads the records of one file by record number, a block of neighbouring records at a
// time: lookups that mostly move forward, like entry lines looking up their entries or a
// walk over a whole file, cost one read per block rather than one per record, and memory
// stays at one block whatever the size of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/record_file.h"

namespace du {

class BlockRecordReader {
 public:
  // Reads the records of `file`.
  explicit BlockRecordReader(RecordFile file, std::size_t recordsPerBlock = 1024);

  RecordFile& Records() { return file_; }

  // Record `number` (from 1); a record past the end of the file reads as zero bytes. The
  // bytes stay valid until the next call.
  ConstByteSpan Read(std::int64_t number);

 private:
  RecordFile file_;
  std::size_t perBlock_;
  std::vector<Byte> block_;
  std::int64_t firstInBlock_ = 0;  // record number of the block's first record; 0 before any read
};

}  // namespace du
