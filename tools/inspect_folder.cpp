#include "tools/inspect_folder.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "base/path_syntax.h"
#include "run/migration.h"
#include "layouts/shared_records.h"
#include "plan/stage_plan.h"
#include "run/commit_journal.h"
#include "run/dossier_names.h"
#include "records/record_file.h"
#include "base/windows1252.h"
#include "tools/inspect_layout.h"
#include "tools/inspect_text.h"

namespace du::inspect {
namespace {

std::string NotRegular(FileStatus::Kind kind) {
  switch (kind) {
    case FileStatus::Kind::kSymbolicLink: return "a symbolic link (not followed)";
    case FileStatus::Kind::kFolder: return "a folder";
    case FileStatus::Kind::kOther: return "not a regular file (a FIFO, socket or device; not opened)";
    case FileStatus::Kind::kRegular: break;
  }
  return {};
}

bool SameIgnoringCase(std::string_view a, std::string_view b) { return CaseFolded(a) == CaseFolded(b); }

// The header's data version as the update reads it: a header too short to hold one counts
// as version 0.
std::int16_t HeaderVersion(FileSystem& fs, const std::string& path, std::uint64_t length) {
  HeaderBytes record{};
  fs.Open(path, OpenMode::kRead)->ReadAt(0, record);
  return DataVersionOf(record, length);
}

// How a name ends after a stem, by the stem's scope: the dossier code, an exercise number 1
// to 99 (no leading zero) and the code, or a trade dossier's code.
bool SuffixFits(const LayoutEntry& layout, std::string_view suffix, const std::string& code,
                const std::set<std::string>& tradeCodes, bool ignoreCase) {
  const auto same = [&](std::string_view a, std::string_view b) { return ignoreCase ? SameIgnoringCase(a, b) : a == b; };
  switch (layout.file.scope) {
    case Scope::kDossier: return same(suffix, code);
    case Scope::kTradeDossier:
      return std::any_of(tradeCodes.begin(), tradeCodes.end(), [&](const std::string& c) { return same(suffix, c); });
    case Scope::kExercise: break;
  }
  const std::size_t dot = suffix.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 2 || suffix[0] == '0') return false;
  for (std::size_t i = 0; i < dot; ++i) {
    if (suffix[i] < '0' || suffix[i] > '9') return false;
  }
  return same(suffix.substr(dot + 1), code);
}

// The layout of a data file of this dossier named `name`: the stem it starts with and the
// ending that stem's scope wants. `ignoreCase` finds a name in another case.
const LayoutEntry* DataFileLayout(std::string_view name, const std::string& code, const std::set<std::string>& tradeCodes,
                                  bool ignoreCase) {
  const LayoutEntry* found = nullptr;
  for (const LayoutEntry& layout : LayoutCatalogue()) {
    const std::string_view stem = layout.file.stem;
    if (name.size() <= stem.size()) continue;
    if (!(ignoreCase ? SameIgnoringCase(name.substr(0, stem.size()), stem) : name.starts_with(stem))) continue;
    if (!SuffixFits(layout, name.substr(stem.size()), code, tradeCodes, ignoreCase)) continue;
    if (found == nullptr || stem.size() > found->file.stem.size()) found = &layout;
  }
  return found;
}

// The name the update would read for a name in another case.
std::string ExpectedName(const LayoutEntry& layout, std::string_view name, const std::string& code,
                         const std::set<std::string>& tradeCodes) {
  std::string_view suffix = name.substr(layout.file.stem.size());
  std::string expected(layout.file.stem);
  switch (layout.file.scope) {
    case Scope::kDossier: return expected + code;
    case Scope::kTradeDossier:
      for (const std::string& c : tradeCodes) {
        if (SameIgnoringCase(c, suffix)) return expected + c;
      }
      return expected + std::string(suffix);
    case Scope::kExercise: break;
  }
  return expected + std::string(suffix.substr(0, suffix.find('.') + 1)) + code;
}

// A name an update gives its own files: shadow and temporary files of a run that stopped,
// and the commit journal.
std::optional<std::string> UpdateLeftover(const std::string& name, const std::string& headerName,
                                          const std::string& code) {
  if (name == headerName + std::string(kCommitJournalSuffix)) {
    return "the commit journal of an interrupted update (not read): the next update finishes it";
  }
  if (IsUpdateFileName(name, code)) {
    return "left by an interrupted update: the next update of this dossier removes it";
  }
  return std::nullopt;
}

// The files whose records the update counts in 16-bit integers for a dossier of `version`:
// both files of every step it takes that counts so, and the trade dossiers it walks (and
// checks) whenever it converts anything. More than 32767 records end an update there.
std::set<std::string_view> CountedIn16Bits(std::int16_t version) {
  std::set<std::string_view> stems;
  const std::vector<const PlanStep*> steps = StepsFor(version);
  if (!steps.empty()) stems.insert(stem::C983_DOS.stem);
  for (const PlanStep* step : steps) {
    if (step->count != CountWidth::k16) continue;
    stems.insert(step->source.stem);
    stems.insert(step->target.stem);
  }
  return stems;
}

std::string Plural(std::uint64_t n, std::string_view one) {
  return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

void CheckDataFile(FileReport& file, const LayoutEntry& layout, std::uint64_t length,
                   std::optional<std::int16_t> version) {
  const std::int64_t count = static_cast<std::int64_t>(length / layout.file.recordLength);
  const std::uint64_t rest = length % layout.file.recordLength;
  file.records = count;
  if (rest != 0) {
    file.anomalies.push_back(Plural(rest, "byte") + " after the last record " + (rest == 1 ? "does" : "do") +
                             " not make a whole record");
  }
  if (!version) return;
  if (*version < layout.versions.from) {
    file.anomalies.push_back("a layout of release " + ReleaseOf(layout.versions.from) +
                             ", later than the header's data version " + std::to_string(*version));
  } else if (!layout.versions.Holds(*version) && count > 0) {
    file.anomalies.push_back("records in a layout older than the header's data version " + std::to_string(*version) +
                             ": no update converts them");
  }
  if (count > kMaxCount16 && CountedIn16Bits(*version).contains(layout.file.stem)) {
    file.anomalies.push_back(Plural(static_cast<std::uint64_t>(count), "record") + ", more than the " +
                             std::to_string(kMaxCount16) + " the old releases count: the update stops at this file");
  }
}

// Why a name is no data file of this dossier.
std::string UnknownFile(const std::string& name, const std::string& code, const std::string& tradeDossiersName) {
  const LayoutEntry* stemOnly = LayoutOfName(name);
  if (stemOnly == nullptr) return "a file that no release knows";
  const std::string start = "a file that no release knows: it starts as " + std::string(stemOnly->file.stem) + " files do";
  switch (stemOnly->file.scope) {
    case Scope::kTradeDossier:
      return "no trade dossier of " + tradeDossiersName + " has the code " + name.substr(stemOnly->file.stem.size());
    case Scope::kExercise: return start + " but does not end with an exercise number (1 to 99) and ." + code;
    case Scope::kDossier: break;
  }
  return start + " but does not end with " + code;
}

}  // namespace

std::size_t FolderReport::AnomalyCount() const {
  std::size_t count = anomalies.size();
  for (const FileReport& file : files) count += file.anomalies.size();
  return count;
}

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

FolderReport InspectFolder(FileSystem& fs, const std::string& folder, const std::string& code) {
  FolderReport report{folder, code, std::nullopt, {}, {}};
  std::vector<std::string> names = fs.ListFolder(folder);
  std::sort(names.begin(), names.end());

  const std::string headerName = std::string(stem::S_VRN_NM.stem) + code;
  const std::optional<FileStatus> header = fs.Status(folder + headerName);
  if (!header) {
    report.anomalies.push_back("no header file " + headerName + ": an update would make this a new dossier");
  } else if (header->kind == FileStatus::Kind::kRegular) {
    report.dataVersion = HeaderVersion(fs, folder + headerName, header->length);
  }
  std::set<std::string> tradeCodes;
  const std::string tradeDossiersName = std::string(stem::C983_DOS.stem) + code;
  for (const std::string& c : ReadTradeDossierCodes(fs, folder + tradeDossiersName)) {
    tradeCodes.insert(Windows1252ToUtf8(c));
  }

  for (const std::string& name : names) {
    FileReport file{name, {}, {}, 0, std::nullopt, {}};
    const std::optional<FileStatus> status = fs.Status(folder + name);
    if (!status) continue;  // removed while the folder was read
    const std::optional<std::string> leftover = UpdateLeftover(name, headerName, code);
    const LayoutEntry* layout = leftover ? nullptr : DataFileLayout(name, code, tradeCodes, false);
    const LayoutEntry* otherCase = leftover || layout ? nullptr : DataFileLayout(name, code, tradeCodes, true);
    const LayoutEntry* shown = layout ? layout : otherCase;
    if (shown) {
      file.stem = shown->file.stem;
      file.releases = ReleasesText(shown->versions);
      file.recordLength = shown->file.recordLength;
    }
    if (leftover) {
      file.anomalies.push_back(*leftover);
    } else if (otherCase) {
      file.anomalies.push_back("a name in another case than " + ExpectedName(*otherCase, name, code, tradeCodes) +
                               ", which an update would read");
    } else if (!layout) {
      file.anomalies.push_back(UnknownFile(name, code, tradeDossiersName));
    }
    if (status->kind != FileStatus::Kind::kRegular) {
      file.anomalies.push_back(NotRegular(status->kind));
    } else if (shown) {
      CheckDataFile(file, *shown, status->length, report.dataVersion);
      if (shown->file.stem == stem::S_VRN_NM.stem && status->length <= HeaderRecord::DataVersion.offset) {
        file.anomalies.push_back("no data version in a header of " + Plural(status->length, "byte") + ": read as 0");
      }
    }
    report.files.push_back(std::move(file));
  }
  return report;
}

void PrintFolderReport(const FolderReport& report, std::ostream& out) {
  out << "Dossier " << TerminalSafe(report.code) << " in " << TerminalSafe(report.folder) << '\n';
  if (report.dataVersion) {
    out << "Data version " << *report.dataVersion << " (release " << ReleaseOf(*report.dataVersion) << ")\n";
  } else {
    out << "Data version unknown\n";
  }
  for (const std::string& anomaly : report.anomalies) out << "! " << anomaly << '\n';
  out << '\n';

  struct Row {
    std::array<std::string, 5> cells;
    std::string anomalies;
  };
  std::vector<Row> rows{{{"File", "Stem", "Releases", "Length", "Records"}, "Anomalies"}};
  for (const FileReport& file : report.files) {
    Row row{{TerminalSafe(file.name), file.stem, file.releases,
             file.recordLength == 0 ? "" : std::to_string(file.recordLength),
             file.records ? std::to_string(*file.records) : ""},
            {}};
    for (const std::string& anomaly : file.anomalies) {
      row.anomalies += (row.anomalies.empty() ? "" : "; ") + TerminalSafe(anomaly);
    }
    rows.push_back(std::move(row));
  }
  std::array<std::size_t, 5> widths{};
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = std::max(widths[i], Columns(row.cells[i]));
  }
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string pad(widths[i] - Columns(row.cells[i]), ' ');
      line += i >= 3 ? pad + row.cells[i] : row.cells[i] + pad;  // lengths and counts to the right
      line += "  ";
    }
    line += row.anomalies;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  const std::size_t count = report.AnomalyCount();
  out << '\n'
      << (count == 0 ? std::string("No anomaly.")
                     : std::to_string(count) + (count == 1 ? " anomaly." : " anomalies."))
      << '\n';
}

}  // namespace du::inspect
