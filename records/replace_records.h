// Some records of a file replaced as one published whole: the new content (every byte of the
// file, with the given records replaced) is written beside the file and renamed over it once
// complete, so a run that stops midway leaves the file as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/bytes.h"
#include "records/file_system.h"

namespace du {

struct RecordChange {
  std::int64_t number;  // from 1
  ConstByteSpan bytes;  // the whole record
};

// Publishes `path` with each changed record written at its place, records of
// `recordLength` bytes; every other byte of the file stays, and a record past the end
// extends the file. A missing file counts as empty.
void ReplaceRecords(FileSystem& fs, const std::string& path, std::size_t recordLength,
                    std::span<const RecordChange> changes);

}  // namespace du
