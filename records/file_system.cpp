// What every file system does unless it says otherwise.
#include "records/file_system.h"

#include "records/errors.h"

namespace du {

// A file system without folder creation inherits this refusal, so the caller gets a FileError
// naming the path.
void FileSystem::MakeFolder(const std::string& path) {
  throw FileError("create the folder", path, "not supported by this file system");
}

void FileSystem::RemoveFolder(const std::string& path) {
  throw FileError("remove the folder", path, "not supported by this file system");
}

std::uint64_t FileSystem::FreeSpace(const std::string& folder) {
  throw FileError("read the free space of", folder, "not supported by this file system");
}

// Answers false instead of throwing: nothing was cloned, and neither path was touched.
bool FileSystem::CloneFile(const std::string& /*from*/, const std::string& /*to*/) { return false; }

// Returning quietly would let a caller take unflushed data for durable.
void FileSystem::SyncAll(const std::string& folder) {
  throw FileError("flush the file system of", folder, "not supported by this file system");
}

}  // namespace du
