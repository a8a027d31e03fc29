// What the check says of each entry of a dossier folder. dossier-inspect runs the check of the
// dossier once (run/dossier_check.h: the update itself, as a dry run) and ranks what it finds
// on a file by the check's notes on that file: its refusal stops the update, its warnings are
// what the update warns of, anything else is harmless to the update.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/file_system.h"
#include "run/dossier_check.h"

namespace du::inspect {

class CheckedFolder {
 public:
  // Checks the dossier `code` in `folder` (ending with "/"), read through `fs`, which is never
  // written.
  CheckedFolder(FileSystem& fs, const std::string& folder, const std::string& code);

  const CheckReport& Report() const { return report_; }
  // The refusals that concern the entry `name`: those that name it as their file, and those
  // that name no file but quote it in their message (a refusal of a name in another case, of
  // a trade-dossier code, names its files in its words only).
  std::vector<const CheckNote*> BlockersOf(std::string_view name) const;
  // The check's warning of `concern` on the entry `name`; nullptr when there is none.
  const CheckNote* WarningOf(std::string_view name, Concern concern) const;
  // Every warning of the check on the entry `name`.
  std::vector<const CheckNote*> WarningsOf(std::string_view name) const;

 private:
  CheckReport report_;
};

// Whether `message` quotes the entry `name` of `folder`: as its path in the folder, or as the
// name alone after a quote or a space, and in either way followed by no more of a name.
bool QuotesEntry(std::string_view message, std::string_view folder, std::string_view name);

}  // namespace du::inspect
