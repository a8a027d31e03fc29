// The block loop of the one streaming engine behind every conversion that produces or
// rewrites a record file (run/staged_change.h says into which file).
//
// Records are read in large blocks, mapped one by one into a block of new records and
// written in large blocks. Memory stays flat whatever the size of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "records/file_system.h"
#include "records/record_map.h"

namespace du {

// The buffers of the block loop, kept from one copy to the next: a copy then takes no fresh
// memory from the system, whose pages each copy would fault in again. One per thread.
class RecordBlocks {
 public:
  // At least `bytes` bytes each, their contents unspecified; valid until the next call.
  ByteSpan Old(std::size_t bytes) { return Grown(old_, oldSize_, bytes); }
  ByteSpan New(std::size_t bytes) { return Grown(new_, newSize_, bytes); }

 private:
  static ByteSpan Grown(std::unique_ptr<Byte[]>& buffer, std::size_t& size, std::size_t bytes);

  std::unique_ptr<Byte[]> old_;
  std::unique_ptr<Byte[]> new_;
  std::size_t oldSize_ = 0;
  std::size_t newSize_ = 0;
};

// The block loop of the engine: maps the first `count` records of `in` (records of
// `oldLength` bytes, zeros read past its end) into the first `count` records of `out`, in
// blocks of a quarter of a megabyte (a megabyte for a file of more than 16 MiB) held in `blocks`.
void MapRecords(File& in, std::int64_t count, std::size_t oldLength, File& out, std::size_t newLength,
                const RecordMapper& map, RecordBlocks& blocks);

// One map that does `first`, then `second` on its result (records of `middleLength` bytes).
RecordMapper ChainMappers(RecordMapper first, std::size_t middleLength, RecordMapper second);

// Copies the bytes of `from` from offset `start` to its end to the same offsets in `to`, a
// block of a quarter of a megabyte (a megabyte past 16 MiB) at a time.
void CopyBytes(File& from, std::uint64_t start, File& to);

}  // namespace du
