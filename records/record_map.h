// What a record-by-record copy is: the two files, their record lengths, how their records
// are counted, and the step that builds each new record from its old one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/bytes.h"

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
  // The map reads nothing but the old record and keeps no state (a resize, a byte map, a
  // layout mapping): the file system may then make the copy when its result is first needed,
  // from the old records as they are now.
  bool mapsRecordsOnly = false;
};

}  // namespace du
