#include "tools/inspect_folder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include <sys/stat.h>

#include "layouts/shared_records.h"
#include "records/commit_journal.h"
#include "records/errors.h"
#include "records/overlay_file_system.h"
#include "records/published_file.h"
#include "records/record_file.h"
#include "records/windows1252.h"
#include "tools/inspect_layout.h"
#include "tools/inspect_text.h"

namespace du::inspect {
namespace {

// What a name of the folder holds, described without following a symbolic link.
struct EntryStatus {
  enum class Kind { kRegular, kSymbolicLink, kFolder, kOther };
  Kind kind;
  std::uint64_t length;
};

std::optional<EntryStatus> StatusOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw FileError("examine", path, std::strerror(errno));
  }
  const EntryStatus::Kind kind = S_ISREG(st.st_mode)   ? EntryStatus::Kind::kRegular
                                 : S_ISLNK(st.st_mode) ? EntryStatus::Kind::kSymbolicLink
                                 : S_ISDIR(st.st_mode) ? EntryStatus::Kind::kFolder
                                                       : EntryStatus::Kind::kOther;
  return EntryStatus{kind, static_cast<std::uint64_t>(st.st_size)};
}

std::string NotRegular(EntryStatus::Kind kind) {
  switch (kind) {
    case EntryStatus::Kind::kSymbolicLink: return "a symbolic link (not followed)";
    case EntryStatus::Kind::kFolder: return "a folder";
    case EntryStatus::Kind::kOther: return "not a regular file (a FIFO, socket or device; not opened)";
    case EntryStatus::Kind::kRegular: break;
  }
  return {};
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// The trade-dossier codes of the dossier, as its files' names end: record by record of
// "C983_DOS.", as far as the update counts them.
std::vector<std::string> TradeDossierCodes(FileSystem& fs, const std::string& path, std::uint64_t length) {
  const auto count = static_cast<std::int64_t>(std::min<std::uint64_t>(length / TradeDossierRecord::kLength, kMaxCount16));
  std::vector<std::string> codes;
  const std::unique_ptr<File> file = fs.Open(path, OpenMode::kRead);
  std::vector<Byte> record(TradeDossierRecord::kLength);
  for (std::int64_t i = 0; i < count; ++i) {
    if (file->ReadAt(static_cast<std::uint64_t>(i) * record.size(), record) < record.size()) break;
    codes.push_back(Windows1252ToUtf8(GetText(record, TradeDossierRecord::TradeDossierCode)));
  }
  return codes;
}

// The header's data version as the update reads it: record 1, missing bytes read as zero; a
// header of 139 bytes or fewer holds none and counts as version 0.
std::int16_t HeaderVersion(FileSystem& fs, const std::string& path) {
  std::vector<Byte> record(HeaderRecord::kLength, 0);
  fs.Open(path, OpenMode::kRead)->ReadAt(0, record);
  return GetI16(record, HeaderRecord::DataVersion);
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
std::optional<std::string> UpdateLeftover(std::string_view name, const std::string& headerName) {
  if (name == headerName + std::string(kCommitJournalSuffix)) {
    return "the commit journal of an interrupted update (not read): the next update finishes it";
  }
  if (name.ends_with(kShadowSuffix) || name.ends_with(kTemporarySuffix) || name.ends_with(kCommitJournalSuffix)) {
    return "left by an interrupted update: the next update of this dossier removes it";
  }
  return std::nullopt;
}

// The files whose records the old releases' conversions count in 16-bit integers: the trade
// dossiers, accounts and journals they walk, the entries and entry lines they renumber or copy,
// and both files of every guarded copy of customers, invoices, orders, articles,
// contributions, payments and tax receipts. A count above 32767 ends an update there.
constexpr std::array kCountedIn16Bits{
    stem::C983_DOS, stem::S_VRN_G2, stem::S_VRN_J2, stem::CPT_G_72, stem::JOURN_71, stem::S_VRN2,
    stem::LGN61,    stem::ECR12,    stem::C995_CLI, stem::C202_CLI, stem::C203_CLI,
    stem::C204_CLI, stem::CLIEN_55, stem::C994_FCT, stem::C203_FCT, stem::C994_CMD, stem::C203_CMD,
    stem::C992_ART, stem::ARTIC_55, stem::C201_DNM, stem::C202_DNM, stem::COTIS_55, stem::COTIS_64,
    stem::VERST_55, stem::VERST_63, stem::C201_RFI, stem::RFISC_56};

bool CountedIn16Bits(const FileStem& file) {
  return std::any_of(kCountedIn16Bits.begin(), kCountedIn16Bits.end(),
                     [&](const FileStem& s) { return s.stem == file.stem; });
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
  if (*version <= 170 && count > kMaxCount16 && CountedIn16Bits(layout.file)) {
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

std::string DossierFolderOf(const std::string& code, const std::string& baseFolder) {
  return baseFolder + (baseFolder.ends_with('/') ? "" : "/") + "S-VRN." + code + "/";
}

std::optional<std::string> DossierCodeOf(FileSystem& fs, const std::string& folder) {
  std::string_view name = folder;
  while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
  name = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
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
  const std::optional<EntryStatus> header = StatusOf(folder + headerName);
  if (!header) {
    report.anomalies.push_back("no header file " + headerName + ": an update would make this a new dossier");
  } else if (header->kind == EntryStatus::Kind::kRegular) {
    report.dataVersion = HeaderVersion(fs, folder + headerName);
  }
  std::set<std::string> tradeCodes;
  const std::string tradeDossiersName = std::string(stem::C983_DOS.stem) + code;
  const std::optional<EntryStatus> tradeDossiers = StatusOf(folder + tradeDossiersName);
  if (tradeDossiers && tradeDossiers->kind == EntryStatus::Kind::kRegular) {
    for (std::string& c : TradeDossierCodes(fs, folder + tradeDossiersName, tradeDossiers->length)) {
      tradeCodes.insert(std::move(c));
    }
  }

  for (const std::string& name : names) {
    FileReport file{name, {}, {}, 0, std::nullopt, {}};
    const std::optional<EntryStatus> status = StatusOf(folder + name);
    if (!status) continue;  // removed while the folder was read
    const std::optional<std::string> leftover = UpdateLeftover(name, headerName);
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
    if (status->kind != EntryStatus::Kind::kRegular) {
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
