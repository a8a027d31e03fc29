// What every file system does unless it says otherwise.
#include "records/file_system.h"

#include "records/errors.h"

namespace du {

void FileSystem::SyncAll(const std::string& folder) {
  throw FileError("flush the file system of", folder, "not supported by this file system");
}

std::optional<std::int64_t> FileSystem::DeferRecordCopy(const RecordCopy& /*copy*/, const RecordMapper& /*map*/) {
  return std::nullopt;
}

}  // namespace du
