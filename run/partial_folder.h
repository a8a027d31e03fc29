// A folder made beside others under a name nobody can guess, filled, then given its final
// name: a backup's folder in the backup folder, a restored dossier's folder in the base
// folder. Shared by the backup and the restore.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/file_system.h"
#include "records/folder_view.h"

namespace du {

// The ending of a folder being made, and the marker inside it that says whose it is: a later
// run of the same kind, for the same dossier, removes such a folder that a killed run left,
// and nothing it does not recognise.
inline constexpr std::string_view kPartialFolderSuffix = ".dossier-update-partial";
inline constexpr std::string_view kPartialFolderMarkerName = "dossier-update-partial-of";

// "20261216-190312", local time: the time in the names of backups and replaced folders.
std::string LocalTimestamp(std::chrono::system_clock::time_point now);

// A folder being made: created by this run (exclusively) and opened once without following a
// link, so that every file goes into it whatever happens to its name meanwhile. Until Keep(),
// the run's own entries are removed again at the end, through that handle, and then the
// folder itself (a folder someone else put in its place is left alone unless empty): nothing
// else is ever removed.
class PartialFolder {
 public:
  // `path`: the folder's path in `parent`, without a final separator; `marker`: what its
  // marker says.
  PartialFolder(FolderView& parent, const std::string& path, const std::string& marker);
  ~PartialFolder();
  PartialFolder(const PartialFolder&) = delete;
  PartialFolder& operator=(const PartialFolder&) = delete;

  FolderView& Folder() { return *folder_; }
  // The folder's path, with and without its final separator.
  const std::string& Path() const { return inside_; }
  const std::string& Name() const { return path_; }
  // Notes a name about to be created in the folder, before it is: a failure halfway still
  // removes it. Returns its path.
  std::string Creates(const std::string& name);
  // The folder is complete: its marker goes.
  void RemoveMarker();
  // Throws when the name in the parent no longer holds the folder this run made: whoever may
  // write the parent could have put something else there meanwhile.
  void CheckStillNamed();
  // The folder took its final name: it stays.
  void Keep() { kept_ = true; }

 private:
  // Best effort: the failure that ended the run is what counts.
  void RemoveCreated();
  void RemoveFolderQuietly();

  FolderView& parent_;
  std::string path_;
  std::string inside_;
  std::unique_ptr<FolderView> folder_;
  std::vector<std::string> created_;
  bool kept_ = false;
};

// What the marker of the work folder `inside` (of `folder`, ending with a separator) says: at
// most one byte more than `expected`, the length of the marker looked for, so that a marker
// of any size is never read whole. A missing marker is a FileError.
std::string MarkerOf(FolderView& folder, const std::string& inside, std::size_t expected);

// Removes the partial folders that killed runs left in `parentFolder`: folders (never links)
// whose name starts with `prefix` and ends with kPartialFolderSuffix, and whose marker says
// `marker`. Only their own entries go, through their handle; a folder that cannot be read or
// emptied is left as it is.
void RemoveLeftPartialFolders(FolderView& parent, const std::string& parentFolder, const std::string& prefix,
                              const std::string& marker);

}  // namespace du
