// The one streaming engine behind every conversion that produces or rewrites a record file.
//
// Records are read in large blocks, mapped one by one into a block of new records and
// written in large blocks to a temporary file that is published over the new name when
// complete. Memory stays flat whatever the size of the file.
#pragma once

#include <cstdint>
#include <string>

#include "records/file_system.h"
#include "records/record_map.h"

namespace du {

// Maps every whole record of the old file into record i of the new file, keeps whatever
// bytes the new file already held beyond the converted records, and publishes the result.
// A missing old file counts as empty and is not created. When there is no whole record to
// convert, the new file is left as it is, created empty when missing. Returns the number
// of records converted. The old file is never deleted here: its caller does that, after.
std::int64_t CopyRecords(FileSystem& fs, const RecordCopy& copy, const RecordMapper& map);

// The block loop of the engine: maps the first `count` records of `in` (records of
// `oldLength` bytes, zeros read past its end) into the first `count` records of `out`.
void MapRecords(File& in, std::int64_t count, std::size_t oldLength, File& out, std::size_t newLength,
                const RecordMapper& map);

// One map that does `first`, then `second` on its result (records of `middleLength` bytes).
RecordMapper ChainMappers(RecordMapper first, std::size_t middleLength, RecordMapper second);

// Copies the bytes of `from` from offset `start` to its end to the same offsets in `to`, a
// block of about a megabyte at a time.
void CopyBytes(File& from, std::uint64_t start, File& to);

// Creates `path` empty when it is missing; an existing file is left as it is.
void EnsureFileExists(FileSystem& fs, const std::string& path);

}  // namespace du
