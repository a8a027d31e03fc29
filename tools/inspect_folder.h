// dossier-inspect CODE BASEFOLDER, dossier-inspect FOLDER: what a dossier folder holds. The
// header's data version, then every entry of the folder with the layout its name gives (stem,
// releases, record length), its number of records, and what is wrong with it. Only lengths
// and the few records that tell the version and the trade dossiers are read, so it takes no
// longer on a dossier of any size; links and anything that is not a regular file are
// described, never followed or opened.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/file_system.h"

namespace du::inspect {

struct FileReport {
  std::string name;
  std::string stem;       // empty when no layout is known for the name
  std::string releases;   // the releases of its layout, "12.0-17.0"
  std::size_t recordLength = 0;
  std::optional<std::int64_t> records;  // whole records of a regular file of known layout
  std::vector<std::string> anomalies;
};

struct FolderReport {
  std::string folder;
  std::string code;
  std::optional<std::int16_t> dataVersion;  // nothing without a readable header
  std::vector<std::string> anomalies;       // of the dossier as a whole
  std::vector<FileReport> files;            // every entry of the folder, by name

  std::size_t AnomalyCount() const;
};

// The dossier code of a folder: from its name "S-VRN.ABC", or else from its one header file
// "S-VRN_NM.ABC"; nothing when neither tells.
std::optional<std::string> DossierCodeOf(FileSystem& fs, const std::string& folder);

// `folder` ends with "/".
FolderReport InspectFolder(FileSystem& fs, const std::string& folder, const std::string& code);
void PrintFolderReport(const FolderReport& report, std::ostream& out);

}  // namespace du::inspect
