// What every file system does unless it says otherwise.
#include "records/file_system.h"

#include "records/errors.h"

namespace du {

void FileSystem::SyncAll(const std::string& folder) {
  throw FileError("flush the file system of", folder, "not supported by this file system");
}

}  // namespace du
