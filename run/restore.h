// Putting a dossier back from a backup that --backup made: the backup is checked against its
// manifest, its files are copied into a new folder beside the dossier folder with the owners
// and permissions the manifest records, and that folder then takes the dossier folder's name,
// the folder it replaces being kept beside it as S-VRN.XXX.replaced-<date>-<time>.
//
// The names change by two renames, each flushed: the dossier folder to its replaced name,
// then the restored folder to the dossier's name. A crash leaves the old dossier or the
// restored one under the dossier's name, or, between the two renames, no dossier folder and
// the replaced folder beside it: that is reported (by the next restore and the next update),
// never guessed about.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "records/file_system.h"
#include "records/folder_copying.h"
#include "run/command_line.h"

namespace du {

// The ending of a folder that a restore replaced, before its date and time.
inline constexpr std::string_view kReplacedFolderInfix = ".replaced-";

struct RestoreOutcome {
  std::string code;
  std::string backupFolder;  // as given, with a final separator
  std::string dossierFolder;
  // The name the replaced dossier folder took; none when there was no dossier folder.
  std::optional<std::string> replacedFolder;
};

// Restores dossier of the backup in `backupFolder` into `baseFolder` (none: the base folder the
// backup was taken from, as its manifest says). `fs` reads the backup; `storage` opens the
// base folder and makes the new folder and its copies. Throws, with nothing changed under
// the dossier's name, when the backup does not match its manifest (naming the file and what
// differs), when another run holds the dossier's lock, when an interrupted restore left no
// dossier folder beside a replaced one, or on any failure before the first rename.
// `takenFrom`: where the caller says the backup was taken from (a batch's report): a backup
// whose manifest says another folder is refused, with nothing restored.
RestoreOutcome RestoreDossier(FileSystem& fs, FolderCopying& storage, std::string backupFolder,
                              const std::optional<std::string>& baseFolder,
                              std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
                              const std::optional<std::string>& takenFrom = std::nullopt);

// Throws when the dossier folder of `location` is missing while a folder that a restore
// replaced lies beside it: a restore stopped between its two renames, which a person must
// settle. Returns when the dossier folder exists or no such folder lies beside it.
void RefuseInterruptedRestore(FileSystem& fs, const DossierLocation& location);

}  // namespace du
