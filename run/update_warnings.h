// What a person should know of an update beyond its outcome: the files of the dossier folder
// that the update leaves as they are, drops the end of, or removes as leftovers of an
// interrupted update. The check tells them before an update, the update itself once it has
// run; both find them here, from the folder as the update finds it, the file events of its
// steps, and the folder as it leaves it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversions/step_events.h"
#include "records/file_system.h"
#include "run/folder_findings.h"

namespace du {

// The regular files of the folder beneath, with their lengths; nothing when there is no folder.
std::optional<std::map<std::string, std::uint64_t>> FilesOf(FileSystem& fs, const std::string& folder);

// Finds the warnings of one update of a dossier. It hears the file events of the update's
// stages (an old file that stays beside its new one, which already holds records).
class UpdateWarnings final : public StepListener {
 public:
  // Reads the dossier folder `folder` (ending with "/") of the dossier `code` through `fs`,
  // as the update finds it: its files, its entries that are no regular files, and the codes
  // of its trade dossiers. Nothing is written.
  UpdateWarnings(FileSystem& fs, const std::string& folder, const std::string& code);

  void FileChanged(const FileEvent& event) override;

  const DossierNames& Names() const { return names_; }
  const std::map<std::string, std::uint64_t>& FilesBefore() const { return before_; }
  // The trade-dossier codes, record by record, as their Windows-1252 bytes.
  const std::vector<std::string>& TradeDossierCodes() const { return tradeCodes_; }

  // The warnings of the update that left the folder holding `after`. `failed`: the update
  // stopped before its end, so nothing that only an update that ends does is told.
  std::vector<FileNote> Found(const std::map<std::string, std::uint64_t>& after, bool failed) const;
  // The same, of the folder as the update that ended well left it, read through `fs`: a folder
  // that cannot be listed any more is a warning of its own, and the files it held are taken
  // to stay.
  std::vector<FileNote> FoundAfter(FileSystem& fs, const std::string& folder) const;

 private:
  std::string code_;
  std::vector<std::string> tradeCodes_;
  DossierNames names_;
  std::map<std::string, std::uint64_t> before_;
  std::vector<FileNote> entries_;     // entries of the folder that are no regular files
  std::vector<FileNote> keptBeside_;  // old files that stay beside their filled new files
  std::optional<FileNote> unlisted_;  // the folder could not be listed for the warnings
};

}  // namespace du
