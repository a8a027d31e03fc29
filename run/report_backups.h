// The backups that a batch's report names: what `--restore --report FILE` puts back.
#pragma once

#include <string>
#include <vector>

#include "records/file_system.h"

namespace du {

// A dossier that a batch updated (or whose interrupted update it finished) after a backup.
struct ReportedBackup {
  std::string code;
  std::string dossierFolder;  // as the report names it, ending in the separator
  std::string baseFolder;     // the folder that holds it
  std::string backupFolder;   // the backup made before the update changed it
};

// The most bytes a report may hold: far more than any practice's report.
inline constexpr std::uint64_t kMostReportBytes = std::uint64_t{64} << 20;

// Reads the report at `path` (through `fs`), which anyone who could write there may have
// written: a JSON document as --all --report writes it, read strictly and within bounds. Gives
// the dossiers it says were updated or finished with a backup, in its order; the others are
// left as they are. A dossier's entry must agree with itself (an absolute dossier folder named
// "S-VRN.<code>", a backup folder of that code, each dossier once), or the report is refused;
// the restore then refuses a backup whose manifest was taken from another folder. Throws DossierError
// naming the report and what is wrong with it.
std::vector<ReportedBackup> BackupsOfReport(FileSystem& fs, const std::string& path);

}  // namespace du
