// dossier-inspect CODE BASEFOLDER, dossier-inspect FOLDER: what a dossier folder holds. The
// header's data version, then every entry of the folder with the layout its name gives (stem,
// releases, record length), its number of records, and what is wrong with it, ranked by what
// an update makes of it, as the check of the dossier says (tools/inspect_checked_folder.h):
// it stops the update, the update warns of it, or it is harmless to the update. Besides what
// the check reads, only lengths and the records that tell the version and the trade dossiers
// are read; links and anything that is not a regular file are described, never followed or
// opened.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/file_system.h"

namespace du::inspect {

// How much a thing found in a dossier folder matters to the update.
enum class FindingKind { kHarmless, kUpdateWarns, kStopsUpdate };

// The words for a kind, in English: "harmless", "the update warns", "stops the update"
// (translate them where they are shown).
const char* FindingKindText(FindingKind kind);

// Something wrong with a file or a dossier, and how much it matters to the update.
struct Anomaly {
  FindingKind kind;
  std::string text;
};

struct FileReport {
  std::string name;
  std::string stem;       // empty when no layout is known for the name
  std::string releases;   // the releases of its layout, "12.0-17.0"
  std::size_t recordLength = 0;
  std::optional<std::int64_t> records;  // whole records of a regular file of known layout
  std::vector<Anomaly> anomalies;
};

struct FolderReport {
  std::string folder;
  std::string code;
  std::optional<std::int16_t> dataVersion;  // nothing without a readable header
  std::vector<Anomaly> anomalies;           // of the dossier as a whole
  std::vector<FileReport> files;            // every entry of the folder, by name

  std::size_t AnomalyCount() const;
};

// The dossier code of a folder: from its name "S-VRN.ABC", or else from its one header file
// "S-VRN_NM.ABC"; nothing when neither tells.
std::optional<std::string> DossierCodeOf(FileSystem& fs, const std::string& folder);

// `folder` ends with "/".
FolderReport InspectFolder(FileSystem& fs, const std::string& folder, const std::string& code);
// The report as a table `width` characters wide: long names shortened in their middle, each
// anomaly on its own lines under its file, after its kind, broken between words.
void PrintFolderReport(const FolderReport& report, std::size_t width, std::ostream& out);

}  // namespace du::inspect
