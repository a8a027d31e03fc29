/*
 * Stops an update whose header gives no usable data version when the folder shows that conversions
 * have already run. The plan's rows give the stems that conversions write as new files, and the
 * folder's names are matched against them. The first match that is a regular file with a whole
 * record ends the run with a DossierError; with no match the function returns and the update goes
 * on.
 */
#include "run/damaged_header.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/messages.h"
#include "base/windows1252.h"
#include "conversions/catalogue.h"
#include "plan/stage_plan.h"
#include "run/dossier_names.h"

namespace du {
namespace {

// The stems of the files that some row of the plan writes as a new file (not the file it
// edits in place or only reads).
std::set<std::string_view> WrittenStems() {
  std::set<std::string_view> stems;
  for (const PlanStep& row : StagePlan()) {
    // A file edited in place has the same stem before and after, so finding it would not prove
    // that a conversion ran.
    if (!row.target.stem.empty() && row.target.stem != row.source.stem) stems.insert(row.target.stem);
  }
  return stems;
}

}  // namespace

void RefuseDamagedHeader(Dossier& dossier, std::uint64_t headerLength, std::int16_t version) {
  // `version` counts only when the header is long enough to hold it; a short header is never
  // negative here, whatever `version` says.
  const bool negative = HoldsDataVersion(headerLength) && version < 0;
  if (HoldsDataVersion(headerLength) && !negative) return;
  // Built once, by the first call that gets this far; the set holds views, so the plan's stems
  // must outlive it.
  static const std::set<std::string_view> kWritten = WrittenStems();
  std::vector<std::string> tradeCodes;
  for (const std::string& code : ReadTradeDossierCodes(dossier.fs, FileName(dossier, stem::C983_DOS))) {
    tradeCodes.push_back(Windows1252ToUtf8(code));
  }
  std::vector<std::string> names = dossier.fs.ListFolder(dossier.folder);
  // Sorted so that the file named in the message does not depend on the folder's listing order.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const FileStem* file = DataFileStem(name, dossier.code, tradeCodes);
    if (file == nullptr || !kWritten.contains(file->stem)) continue;
    const std::optional<FileStatus> status = dossier.fs.Status(dossier.folder + name);
    // With records of 100 bytes, a file of 99 bytes is passed over and one of 100 refuses the
    // update.
    if (!status || status->kind != FileStatus::Kind::kRegular || status->length < file->recordLength) continue;
    const std::string header = FileName(dossier, stem::S_VRN_NM);
    if (negative) {
      throw DossierError(Substitute(Tr("the header '{1}' holds the data version {2}, which no release writes, but '{3}' already "
                                       "holds records of a later release: an update from that version would convert it again "
                                       "and leave a wrong dossier; restore the header from a backup, then try again"),
                                    {header, std::to_string(version), name}),
                         header);
    }
    // Only a header without a data version reaches this point: length 0 takes the first text, any
    // other the second.
    const char* pattern =
        headerLength == 0
            ? TrLater("the header '{1}' is missing or empty, but '{2}' already holds records of a later release: an update "
                      "from version 0 would convert it again and leave a wrong dossier; restore the header from a backup, "
                      "then try again")
            : TrLater("the header '{1}' is too short to hold the data version, but '{2}' already holds records of a later "
                      "release: an update from version 0 would convert it again and leave a wrong dossier; restore the "
                      "header from a backup, then try again");
    throw DossierError(Substitute(Tr(pattern), {header, name}), header);
  }
}

}  // namespace du
