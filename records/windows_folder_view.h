// The view of one folder on Windows (records/folder_view.h), through a handle to that folder
// opened once: every file and folder in it is opened, created, renamed, linked and removed
// by its name relative to that handle, and a reparse point (a symbolic link, a junction) met
// there is never followed. The folder it works in stays the one opened, even when its name
// is renamed or replaced by a link afterwards.
#pragma once

#ifdef _WIN32

#include <memory>
#include <string>

#include "records/folder_copying.h"
#include "records/windows_handles.h"

namespace du {

// Opens the folder `folder` by its path as a view; a link named there is followed, once. A
// missing folder, or one that is not a folder, is an error.
std::unique_ptr<FolderView> OpenWindowsFolder(const std::string& folder);

}  // namespace du

#endif
