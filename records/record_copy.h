// The one streaming engine behind every conversion that produces or rewrites a record file.
//
// Records are read in large blocks, mapped one by one into a block of new records and
// written in large blocks to a temporary file that is published over the new name when
// complete. Memory stays flat whatever the size of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "records/file_system.h"

namespace du {

// Builds one new record from one old record; every byte of `newRecord` is the mapper's to set.
using RecordMapper = std::function<void(ConstByteSpan oldRecord, ByteSpan newRecord)>;

enum class CountWidth { k16, k32 };

struct RecordCopy {
  std::string oldPath;
  std::size_t oldLength;
  std::string newPath;  // may equal oldPath: the file is then rewritten in place
  std::size_t newLength;
  CountWidth count = CountWidth::k32;  // k16: more than 32767 old records end the run first
};

// Maps every whole record of the old file into record i of the new file, keeps whatever
// bytes the new file already held beyond the converted records, and publishes the result.
// A missing old file counts as empty and is not created. When there is no whole record to
// convert, the new file is left as it is, created empty when missing. Returns the number
// of records converted. The old file is never deleted here: its caller does that, after.
std::int64_t CopyRecords(FileSystem& fs, const RecordCopy& copy, const RecordMapper& map);

// Creates `path` empty when it is missing; an existing file is left as it is.
void EnsureFileExists(FileSystem& fs, const std::string& path);

}  // namespace du
