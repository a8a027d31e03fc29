// A view of one folder of a file system: the folder itself and the names directly in it,
// and nothing else. A run works on its dossier through such a view, so that no operation of
// it can reach a file outside the dossier folder, whatever path it is given.
//
// Paths keep their usual spelling: the folder as it was named (with or without its final
// separator), and the folder followed by an entry's name. Anything else (a subfolder's
// entry, "..", another folder) is refused with a FileError naming the path, before anything
// is done.
#pragma once

#include <memory>
#include <string>

#include "records/file_system.h"
#include "records/forwarding_file.h"

namespace du {

// `folder` with a final separator, as the views take it.
std::string WithFinalSeparator(std::string folder);

// What `path` names in `folder` (which ends with a separator): "" for the folder itself, or
// the name of an entry directly in it. Refuses any other path with a FileError saying that
// `operation` was refused.
std::string EntryOf(const std::string& folder, const std::string& path, const std::string& operation);

// The view of a file system that has no folder handles (memory, and the wrappers of tests):
// every operation is checked, then passed on by its path.
class ConfinedFileSystem final : public FileSystemWrapper {
 public:
  ConfinedFileSystem(FileSystem& target, std::string folder);

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  std::optional<FileStatus> Status(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  void CopyPermissions(const std::string& from, const std::string& to) override;
  void SyncFolder(const std::string& folder) override;
  void SyncAll(const std::string& folder) override;
  std::vector<std::string> ListFolder(const std::string& folder) override;
  std::unique_ptr<FileSystem> OpenFolder(const std::string& folder) override;

 private:
  // Checks that `path` is the folder or one of its entries.
  const std::string& Checked(const std::string& path, const std::string& operation) const;

  std::string folder_;
};

}  // namespace du
