/*
 * Reports on the entries of a dossier folder and prints the result. DossierCodeOf finds the code
 * that InspectFolder needs; InspectFolder runs the check once, sorts each entry by name and
 * status, and takes the weight of each anomaly from the check's notes on that entry. Refusals are
 * tracked by address in one set, so that those no entry accounts for are added to the folder's own
 * anomalies at the end. PrintFolderReport turns the finished report into a table with the
 * anomalies under their rows, and a count by kind.
 */
#include "tools/inspect_folder.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "base/messages.h"
#include "base/path_syntax.h"
#include "layouts/shared_records.h"
#include "records/record_file.h"
#include "run/dossier_names.h"
#include "run/folder_findings.h"
#include "tools/inspect_checked_folder.h"
#include "tools/inspect_layout.h"
#include "tools/inspect_text.h"

namespace du::inspect {
namespace {

// Gives an empty text for a regular file; InspectFolder asks only about the other kinds.
std::string NotRegular(FileStatus::Kind kind) {
  switch (kind) {
    case FileStatus::Kind::kSymbolicLink: return Tr("a symbolic link (not followed)");
    case FileStatus::Kind::kFolder: return Tr("a folder");
    case FileStatus::Kind::kOther: return Tr("not a regular file (a FIFO, socket or device; not opened)");
    case FileStatus::Kind::kRegular: break;
  }
  return {};
}

std::string Count(std::uint64_t n) { return std::to_string(n); }

// The anomalies of a data file's length and layout. `partial`: what the check makes of bytes
// after its last whole record; `stopsAtCount`: the update stops at this file, which holds
// more records than a 16-bit count. Whether that count is told as the reason.
bool CheckDataFile(FileReport& file, const LayoutEntry& layout, std::uint64_t length,
                   std::optional<std::int16_t> version, FindingKind partial, bool stopsAtCount) {
  // Only whole records count: 250 bytes in records of 100 give 2 records and a rest of 50. The
  // record length divides here, so a layout must not have one of 0.
  const std::int64_t count = static_cast<std::int64_t>(length / layout.file.recordLength);
  const std::uint64_t rest = length % layout.file.recordLength;
  file.records = count;
  if (rest != 0) {
    file.anomalies.push_back(
        {partial, Substitute(partial == FindingKind::kUpdateWarns
                                 ? TrPlural("{1} byte after the last record does not make a whole record; the update "
                                            "drops it",
                                            "{1} bytes after the last record do not make a whole record; the update "
                                            "drops them",
                                            static_cast<unsigned long>(rest))
                                 : TrPlural("{1} byte after the last record does not make a whole record",
                                            "{1} bytes after the last record do not make a whole record",
                                            static_cast<unsigned long>(rest)),
                             {Count(rest)})});
  }
  // Without a version from the header neither comparison can be made, and both branches are
  // skipped. A layout that starts at version 5 beside a header of version 3 takes this branch.
  if (version && *version < layout.versions.from) {
    file.anomalies.push_back({FindingKind::kHarmless,
                              Substitute(Tr("a layout of release {1}, later than the header's data version {2}"),
                                         {ReleaseOf(layout.versions.from), std::to_string(*version)})});
  } else if (version && !layout.versions.Holds(*version) && count > 0) {
    // Reached when the version lies outside the layout's range but not before its start. An empty
    // file is passed over, as it has no records to convert.
    file.anomalies.push_back(
        {FindingKind::kHarmless,
         Substitute(Tr("records in a layout older than the header's data version {1}: no update converts them"),
                    {std::to_string(*version)})});
  }
  // A count equal to kMaxCount16 still fits. The result tells InspectFolder whether the refusal of
  // this file now has its reason, so that the check's own message is not added as well.
  if (!stopsAtCount || count <= kMaxCount16) return false;
  file.anomalies.push_back(
      {FindingKind::kStopsUpdate,
       Substitute(Tr("{1} records, more than the {2} the old releases count: the update stops at this file"),
                  {std::to_string(count), std::to_string(kMaxCount16)})});
  return true;
}

// Why a name is no data file of this dossier.
std::string UnknownFile(const std::string& name, const std::string& code, const std::string& tradeDossiersName) {
  // The name did not pass as a data file of this dossier, so the lookup here goes by the name
  // alone, to tell which stem it begins with and which ending is wrong.
  const LayoutEntry* stemOnly = LayoutOfName(name);
  if (stemOnly == nullptr) return Tr("a file that no release knows");
  const std::string stem(stemOnly->file.stem);
  // The scope of the stem decides what should follow it: the code of a trade dossier, an exercise
  // number and the dossier code, or the dossier code alone. The last case leaves the switch for
  // the final message.
  switch (stemOnly->file.scope) {
    case Scope::kTradeDossier:
      return Substitute(Tr("no trade dossier of {1} has the code {2}"),
                        {tradeDossiersName, name.substr(stemOnly->file.stem.size())});
    case Scope::kExercise:
      return Substitute(Tr("a file that no release knows: it starts as {1} files do but does not end with an "
                           "exercise number (1 to 99) and .{2}"),
                        {stem, code});
    case Scope::kDossier: break;
  }
  return Substitute(Tr("a file that no release knows: it starts as {1} files do but does not end with {2}"), {stem, code});
}

// What a name in another case than `expected` means to the update: it stops, or it warns
// of it as of a file it does not know, or neither.
Anomaly OtherCase(FindingKind kind, const std::string& expected) {
  // Only a stop has a text of its own. A warning and a harmless find share the second text and
  // differ in their kind.
  if (kind == FindingKind::kStopsUpdate) {
    return {kind, Substitute(Tr("a name in another case than {1}, which the update reads: it stops until the file is "
                                "renamed {1}"),
                             {expected})};
  }
  return {kind, Substitute(Tr("a name in another case than {1}; the update does not read it under this name and leaves "
                              "it as it is"),
                           {expected})};
}

}  // namespace

// The text returned is translated where it is printed: PrintFolderReport passes it through Tr.
const char* FindingKindText(FindingKind kind) {
  switch (kind) {
    case FindingKind::kStopsUpdate: return TrLater("stops the update");
    case FindingKind::kUpdateWarns: return TrLater("the update warns");
    case FindingKind::kHarmless: break;
  }
  return TrLater("harmless");
}

// Adds the anomalies of the folder itself to those of its files, the same two groups that
// PrintFolderReport counts by kind.
std::size_t FolderReport::AnomalyCount() const {
  std::size_t count = anomalies.size();
  for (const FileReport& file : files) count += file.anomalies.size();
  return count;
}

// The folder's name is tried first: "/data/S-VRN.AB/" loses its last separator and its parent path
// and gives "AB". Any other name, also a bare "S-VRN.", leaves the code to be read from the name
// of the header file in the folder. The result is empty when there is no header, or more than one.
std::optional<std::string> DossierCodeOf(FileSystem& fs, const std::string& folder) {
  std::string_view name = folder;
  while (name.size() > 1 && kFolderSeparators.find(name.back()) != std::string_view::npos) name.remove_suffix(1);
  const std::size_t separator = name.find_last_of(kFolderSeparators);
  name = name.substr(separator == std::string_view::npos ? 0 : separator + 1);
  constexpr std::string_view kFolderStart = "S-VRN.";
  if (name.size() > kFolderStart.size() && name.starts_with(kFolderStart)) {
    return std::string(name.substr(kFolderStart.size()));
  }
  std::optional<std::string> code;
  // An entry that is only the stem has no code to give. Names with ".dossier-update-" in them are
  // skipped too, or such a file beside the real header would count as a second one.
  for (const std::string& entry : fs.ListFolder(folder)) {
    if (!entry.starts_with(stem::S_VRN_NM.stem) || entry.size() == stem::S_VRN_NM.stem.size() ||
        entry.find(".dossier-update-") != std::string::npos) {
      continue;
    }
    if (code) return std::nullopt;  // two headers: no one code
    code = entry.substr(stem::S_VRN_NM.stem.size());
  }
  return code;
}

// Expects `folder` to end with a separator, since entry names are appended to it directly. The
// report is filled in three steps: the header, each entry in turn, then the refusals that neither
// step has told.
FolderReport InspectFolder(FileSystem& fs, const std::string& folder, const std::string& code) {
  FolderReport report{folder, code, std::nullopt, {}, {}};
  std::vector<std::string> names = fs.ListFolder(folder);
  // Sorting makes the order of the report independent of the order in which the file system lists
  // the entries.
  std::sort(names.begin(), names.end());

  const CheckedFolder checked(fs, folder, code);
  const std::string tradeDossiersName = std::string(stem::C983_DOS.stem) + code;
  // The names of trade dossier files end with a code from this list, so the list has to be read
  // before any entry can be classified.
  const DossierNames dossierNames(code, TradeCodesInUtf8(ReadTradeDossierCodes(fs, folder + tradeDossiersName)));
  const std::string headerName = dossierNames.HeaderName();
  const std::optional<FileStatus> header = fs.Status(folder + headerName);
  // A header that is missing or not a regular file leaves the version empty. The layouts are then
  // not compared with it, and the printed report calls it unknown.
  if (header && header->kind == FileStatus::Kind::kRegular) report.dataVersion = checked.Report().version;
  std::set<const CheckNote*> told;  // the refusals an anomaly tells
  // Shows refusals in the check's own words and marks them as told. The pointers lead into the
  // report held by `checked`, which lives until the function returns.
  const auto stops = [&](const std::vector<const CheckNote*>& blockers, std::vector<Anomaly>& anomalies) {
    for (const CheckNote* blocker : blockers) {
      anomalies.push_back({FindingKind::kStopsUpdate, blocker->message});
      told.insert(blocker);
    }
  };
  if (!header) {
    // The update refuses a dossier without a header beside files already converted, and one
    // whose header is there in another case only.
    const std::vector<const CheckNote*> blockers = checked.BlockersOf(headerName);
    // A header present in another case is an entry of its own, which the loop over the names
    // describes. The missing header then gets the plain line below in place of the check's
    // message.
    const bool inOtherCase = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return dossierNames.DataFileInOtherCase(name) == headerName;
    });
    if (!blockers.empty() && !inOtherCase) {
      stops(blockers, report.anomalies);
    } else {
      report.anomalies.push_back(
          {blockers.empty() ? FindingKind::kHarmless : FindingKind::kStopsUpdate,
           Substitute(Tr("no header file {1}: an update reads the folder as data version 0"), {headerName})});
      // That one line stands for all these refusals; unmarked, they would appear again at the end
      // as refusals of the dossier as a whole.
      told.insert(blockers.begin(), blockers.end());
    }
  }

  for (const std::string& name : names) {
    FileReport file{name, {}, {}, 0, std::nullopt, {}};
    const std::optional<FileStatus> status = fs.Status(folder + name);
    if (!status) continue;  // removed while the folder was read
    // The order of these tests matters: a journal is not tried as a leftover, neither of them as a
    // data file, and another case is looked for only when the exact name has no stem.
    const bool journal = name == dossierNames.JournalName();
    const bool leftover = !journal && dossierNames.IsLeftover(name);
    const FileStem* dataStem = journal || leftover ? nullptr : dossierNames.StemOf(name);
    const std::optional<std::string> expected =
        journal || leftover || dataStem != nullptr ? std::nullopt : dossierNames.DataFileInOtherCase(name);
    // A file in another case is looked up under its expected name, so its row shows the same stem,
    // releases and record length as the rightly named file. For an entry without a layout these
    // cells stay blank.
    const LayoutEntry* shown = dataStem != nullptr ? FindLayout(dataStem->stem)
                               : expected     ? FindLayout(dossierNames.StemOf(*expected)->stem)
                                              : nullptr;
    if (shown != nullptr) {
      file.stem = shown->file.stem;
      file.releases = ReleasesText(shown->versions);
      file.recordLength = shown->file.recordLength;
    }
    // What the check says of this entry: the update stops at it, or warns of it, for each
    // thing found; what the check says that nothing found here tells is shown as it says it.
    const std::vector<const CheckNote*> blockers = checked.BlockersOf(name);
    // True while no refusal of this entry waits for an explanation, which holds from the start
    // when there is none. The first finding that explains the stop sets it.
    bool stopTold = blockers.empty();
    std::set<Concern> asked;
    // Noting the concern as asked keeps the loop over the other warnings from showing the same
    // warning a second time in the check's words.
    const auto warned = [&](Concern concern) {
      asked.insert(concern);
      return checked.WarningOf(name, concern) != nullptr ? FindingKind::kUpdateWarns : FindingKind::kHarmless;
    };
    // A thing found that the update stops at, or else what the check warns of it.
    const auto stopsOr = [&](Concern concern) {
      // The concern is looked up even when a stop is returned, so that it is noted as asked either
      // way. For a refused folder whose name is in another case, the name takes the stop, and its
      // not being a regular file is then ranked only as a warning or harmless.
      const FindingKind warns = warned(concern);
      if (stopTold) return warns;
      stopTold = true;
      return FindingKind::kStopsUpdate;
    };
    if (journal) {
      // A journal the update refuses is told by the refusal.
      if (blockers.empty()) {
        file.anomalies.push_back({warned(Concern::kCommitJournal),
                                  Tr("the commit journal of an interrupted update (not read): the next update "
                                     "finishes it")});
      }
    } else if (leftover) {
      file.anomalies.push_back({warned(Concern::kLeftover),
                                Tr("left by an interrupted update: the next update of this dossier removes it")});
    } else if (expected) {
      file.anomalies.push_back(OtherCase(stopsOr(Concern::kUnknownFile), *expected));
    } else if (dataStem == nullptr) {
      file.anomalies.push_back({warned(Concern::kUnknownFile), UnknownFile(name, code, tradeDossiersName)});
    }
    // The length is looked at only for a regular file; for a folder or a link it would say nothing
    // about records.
    if (status->kind != FileStatus::Kind::kRegular) {
      const FindingKind kind = stopsOr(Concern::kNotRegular);
      file.anomalies.push_back(
          {kind, kind == FindingKind::kStopsUpdate
                     ? Substitute(Tr("{1}, where the update opens a file: it stops there"), {NotRegular(status->kind)})
                     : NotRegular(status->kind)});
    } else if (shown != nullptr) {
      // The count of records may be given as the reason for a stop only while a refusal is still
      // unexplained. Without a refusal, a file over the limit gets no anomaly for its count.
      if (CheckDataFile(file, *shown, status->length, report.dataVersion, warned(Concern::kPartialRecord), !stopTold)) {
        stopTold = true;
      }
      // A header that holds no version and that the update refuses is told by the refusal.
      if (name == headerName && !HoldsDataVersion(status->length) && blockers.empty()) {
        file.anomalies.push_back(
            {warned(Concern::kShortHeader),
             Substitute(TrPlural("no data version in a header of {1} byte: read as 0",
                                 "no data version in a header of {1} bytes: read as 0",
                                 static_cast<unsigned long>(status->length)),
                        {Count(status->length)})});
      }
    }
    // One finding that explains the stop covers every refusal of the entry. If none did, as for a
    // refused journal that is a regular file, the check's messages are shown instead.
    if (stopTold) {
      told.insert(blockers.begin(), blockers.end());
    } else {
      stops(blockers, file.anomalies);
    }
    // The check's other warnings of this file: an old file it keeps beside its new one, trade
    // dossiers of one code.
    for (const CheckNote* warning : checked.WarningsOf(name)) {
      // A warning without a concern cannot have been asked about, so it is shown in any case.
      if (!warning->concern || !asked.contains(*warning->concern)) {
        file.anomalies.push_back({FindingKind::kUpdateWarns, warning->message});
      }
    }
    report.files.push_back(std::move(file));
  }

  // A refusal that concerns no entry: of the dossier as a whole.
  for (const CheckNote& blocker : checked.Report().blockers) {
    // Comparing addresses works because BlockersOf points into this same list. A refusal of an
    // entry that vanished before its status was read also ends up here.
    if (!told.contains(&blocker)) report.anomalies.push_back({FindingKind::kStopsUpdate, blocker.message});
  }
  return report;
}

// Prints the dossier and its version, the folder's anomalies, one row for each file with its
// anomalies below it, and the totals. It reads only the report, so InspectFolder must have filled
// it before.
void PrintFolderReport(const FolderReport& report, std::size_t width, std::ostream& out) {
  // A narrower width is raised to 40, so a width of 0 is accepted too.
  width = std::max<std::size_t>(width, 40);
  const auto printAnomaly = [&](const Anomaly& anomaly) {
    // Anomaly texts can quote names found in the folder, so they pass through TerminalSafe like
    // the names in the table.
    const std::string text = Substitute(Tr("{1}: {2}"), {Tr(FindingKindText(anomaly.kind)), TerminalSafe(anomaly.text)});
    for (const std::string& line : WrapWords(text, width, "  ", 4)) out << line << '\n';
  };
  out << Substitute(Tr("Dossier {1} in {2}"), {TerminalSafe(report.code), TerminalSafe(report.folder)}) << '\n';
  if (report.dataVersion) {
    out << Substitute(Tr("Data version {1} (release {2})"),
                      {std::to_string(*report.dataVersion), ReleaseOf(*report.dataVersion)})
        << '\n';
  } else {
    out << Tr("Data version unknown") << '\n';
  }
  for (const Anomaly& anomaly : report.anomalies) printAnomaly(anomaly);
  out << '\n';

  using Cells = std::array<std::string, 5>;
  // The titles are row 0 and so count in the column widths; the file at index i is in row i + 1.
  std::vector<Cells> rows{{Tr("File"), Tr("Stem"), Tr("Releases"), Tr("Length"), Tr("Records")}};
  for (const FileReport& file : report.files) {
    rows.push_back({TerminalSafe(file.name), file.stem, file.releases,
                    file.recordLength == 0 ? "" : std::to_string(file.recordLength),
                    file.records ? std::to_string(*file.records) : ""});
  }
  std::array<std::size_t, 5> widths{};
  for (const Cells& row : rows) {
    for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = std::max(widths[i], Columns(row[i]));
  }
  // The names take what the other columns leave of the width; a longer one is shortened.
  std::size_t others = 0;
  // The 2 is the gap that printRow puts between columns.
  for (std::size_t i = 1; i < widths.size(); ++i) others += 2 + widths[i];
  // With a width of 80 and 39 taken by the other columns, names get at most 41 columns, or fewer
  // when the longest is shorter. The comparison before the subtraction keeps the unsigned result
  // from wrapping round, and 12 is the least a long name is cut to, even if the row then exceeds
  // the width.
  widths[0] = std::min(widths[0], std::max<std::size_t>(width > others ? width - others : 0, 12));

  const auto printRow = [&](const Cells& row) {
    std::string line;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string cell = i == 0 ? ShortenInMiddle(row[i], widths[i]) : row[i];
      // The cell must not be wider than its column, as the difference is unsigned. That holds for
      // the names because they are shortened first, and for the other columns because their widths
      // are the largest cell.
      const std::string pad(widths[i] - Columns(cell), ' ');
      line += i >= 3 ? pad + cell : cell + pad;  // lengths and counts to the right
      line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  };
  printRow(rows[0]);
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    printRow(rows[i + 1]);
    for (const Anomaly& anomaly : report.files[i].anomalies) printAnomaly(anomaly);
  }

  // The kind serves as the index, so the values of FindingKind have to stay within 0 to 2; a
  // fourth kind needs a larger array and a place in the summary.
  std::array<std::size_t, 3> byKind{};
  for (const Anomaly& anomaly : report.anomalies) ++byKind[static_cast<std::size_t>(anomaly.kind)];
  for (const FileReport& file : report.files) {
    for (const Anomaly& anomaly : file.anomalies) ++byKind[static_cast<std::size_t>(anomaly.kind)];
  }
  const std::size_t count = report.AnomalyCount();
  out << '\n';
  if (count == 0) {
    out << Tr("No anomaly.") << '\n';
    return;
  }
  // The three numbers add up to the total: 1 stop, 2 warnings and no harmless find are announced
  // as 3 anomalies.
  const std::string summary =
      Substitute(TrPlural("{1} anomaly (stops the update: {2}, the update warns: {3}, harmless: {4}).",
                          "{1} anomalies (stops the update: {2}, the update warns: {3}, harmless: {4}).",
                          static_cast<unsigned long>(count)),
                 {std::to_string(count), std::to_string(byKind[static_cast<std::size_t>(FindingKind::kStopsUpdate)]),
                  std::to_string(byKind[static_cast<std::size_t>(FindingKind::kUpdateWarns)]),
                  std::to_string(byKind[static_cast<std::size_t>(FindingKind::kHarmless)])});
  for (const std::string& line : WrapWords(summary, width, "", 0)) out << line << '\n';
}

}  // namespace du::inspect
