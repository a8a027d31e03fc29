// A backup of a dossier before its update changes anything: a complete copy of the dossier
// folder as it was, into BACKUPFOLDER/S-VRN.XXX-<version>-<date>-<time>/, with a manifest of
// every file's name, size and SHA-256, checked against the copies once they are written.
//
// Each copy shares the original's blocks (a reflink) where the file system can, which costs
// neither time nor space and stays independent of the original when either is written to
// later; otherwise it is a real copy. Every copy is flushed to disk before the backup takes
// its final name. A backup folder with that name is complete; one that could not be made
// leaves nothing behind, and the run ends before the dossier changes.
//
// The manifest also records each file's and the dossier folder's owner, group and
// permissions; the restore (run/restore.h) puts the dossier back from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "records/file_system.h"
#include "records/folder_copying.h"
#include "run/backup_manifest.h"
#include "run/partial_folder.h"

namespace du {

// The ending of a backup folder being made, and the marker inside it that names the dossier
// folder it copies (by identity, which no other folder shares): a later backup of the same
// dossier removes such a folder that a killed run left, and nothing it does not recognise.
inline constexpr std::string_view kPartialBackupSuffix = kPartialFolderSuffix;
inline constexpr std::string_view kPartialBackupMarkerName = kPartialFolderMarkerName;
// The marker's text for a dossier folder of this identity.
std::string PartialBackupMarker(const FileStatus& dossierFolder);

// Copies the files of `dossierFolder` (dossier `code`, read at `version`) into a new folder of
// `backupFolder` and returns that folder's path (ending in "/"). `fs` reads the dossier, lists
// folders, checks the copies and names the backup; `storage` makes the backup's folder, tells
// its free space and makes the copies. Throws, with nothing left in `backupFolder`, when a
// file cannot be copied (the dossier folder may hold nothing but files), when `backupFolder`
// lacks the space for a real copy, or when a copy does not match its original.
std::string BackUpDossier(FileSystem& fs, FolderCopying& storage, const std::string& dossierFolder,
                          const std::string& code, std::int16_t version, std::string backupFolder,
                          std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace du
