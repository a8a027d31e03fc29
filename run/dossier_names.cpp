#include "run/dossier_names.h"

#include "base/utf8.h"

#include <algorithm>
#include <memory>

#include "conversions/catalogue.h"
#include "run/commit_journal.h"
#include "layouts/shared_records.h"
#include "base/errors.h"
#include "base/messages.h"
#include "records/file_system.h"
#include "run/shadow_files.h"
#include "records/published_file.h"
#include "records/record_file.h"

namespace du {
namespace {

// A name whose rest, after a trade-dossier file's stem, is one trade-dossier code: three
// characters (UTF-8), none of which could leave the folder.
bool IsTradeDossierCode(std::string_view rest) {
  return CountUtf8Characters(rest) == 3 && rest.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// Accepts an exercise from 1 to 99 without a leading zero, a dot and the dossier code: "12.ABC"
// fits the code "ABC", "07.ABC" does not.
bool IsExerciseSuffix(std::string_view rest, std::string_view dossierCode) {
  const std::size_t dot = rest.find('.');
  // A missing dot gives npos, which is greater than 2, so the test ends before substr and rest[0]
  // are reached, even for an empty rest.
  if (dot == 0 || dot > 2 || rest.substr(dot + 1) != dossierCode || rest[0] == '0') return false;
  for (std::size_t i = 0; i < dot; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return false;
  }
  return true;
}

// Takes `ending` off the end of `name`; false when it does not end so.
bool TakeEnding(std::string_view& name, std::string_view ending) {
  // A name that is nothing but the ending is refused too, so something is always left after the
  // cut.
  if (name.size() <= ending.size() || !name.ends_with(ending)) return false;
  name.remove_suffix(ending.size());
  return true;
}

// Takes off an ending ".<word>-<number>", as the overlay gives the shadow files it keeps.
void TakeNumberedEnding(std::string_view& name, std::string_view word) {
  std::size_t digits = 0;
  while (digits < name.size() && name[name.size() - 1 - digits] >= '0' && name[name.size() - 1 - digits] <= '9') ++digits;
  if (digits == 0) return;
  std::string_view rest = name.substr(0, name.size() - digits);
  // The name is cut only when the word stands before the digits: "X.kept-12" becomes "X", while a
  // data file whose own name ends in digits stays whole.
  if (TakeEnding(rest, "." + std::string(word) + "-")) name = rest;
}

// The upper-case letter of a code point, for ASCII and the letters of Windows-1252.
char32_t UpperCase(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  // 0xF7 is the division sign, which has no upper case though it lies among the letters.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  switch (c) {
    case 0x161: return 0x160;  // s caron
    case 0x153: return 0x152;  // oe
    case 0x17E: return 0x17D;  // z caron
    case 0xFF: return 0x178;   // y diaeresis
    default: return c;
  }
}

// The stem `name` is a data file of; `isTradeCode` tells the endings of trade-dossier files.
template <typename IsTradeCode>
const FileStem* StemOfDataFile(std::string_view name, std::string_view dossierCode, IsTradeCode isTradeCode) {
  for (const FileStem& file : kCatalogue) {
    if (!name.starts_with(file.stem)) continue;
    const std::string_view rest = name.substr(file.stem.size());
    switch (file.scope) {
      case Scope::kDossier:
        if (rest == dossierCode) return &file;
        // Leaves only the switch: a later stem that also begins the name may still fit.
        break;
      case Scope::kExercise:
        if (IsExerciseSuffix(rest, dossierCode)) return &file;
        break;
      case Scope::kTradeDossier:
        if (isTradeCode(rest)) return &file;
        break;
    }
  }
  return nullptr;
}

}  // namespace

// Takes any well-formed three-character code, so a file counts even when no trade dossier lists
// its code; DataFileStem accepts only the codes it is given.
bool IsDataFileName(std::string_view name, std::string_view dossierCode) {
  return StemOfDataFile(name, dossierCode, IsTradeDossierCode) != nullptr;
}

const FileStem* DataFileStem(std::string_view name, std::string_view dossierCode,
                             const std::vector<std::string>& tradeCodes) {
  return StemOfDataFile(name, dossierCode, [&tradeCodes](std::string_view rest) {
    return std::find(tradeCodes.begin(), tradeCodes.end(), rest) != tradeCodes.end();
  });
}

bool IsUpdateFileName(std::string_view name, std::string_view dossierCode) {
  std::string_view rest = name;
  if (TakeEnding(rest, kTemporarySuffix)) {
    // The journal ending is optional here, so the result is not tested.
    TakeEnding(rest, kCommitJournalSuffix);
  } else if (TakeEnding(rest, kShadowSuffix)) {
    TakeNumberedEnding(rest, "kept");
    TakeNumberedEnding(rest, "unnamed");
  } else {
    return false;
  }
  // A foreign file that merely has such an ending is not claimed, because what remains must name a
  // data file of this dossier.
  return IsDataFileName(rest, dossierCode);
}

// Codes keep record order and duplicates, which CheckDossier needs to number the records, and are
// not converted to UTF-8 here. After a read error the codes already read are returned.
std::vector<std::string> ReadTradeDossierCodes(FileSystem& fs, const std::string& path) {
  std::vector<std::string> codes;
  try {
    const std::unique_ptr<File> file = fs.Open(path, OpenMode::kRead);
    const std::uint64_t count = file->Length() / TradeDossierRecord::kLength;
    TradeDossierBytes record{};
    for (std::uint64_t i = 0; i < count && i < static_cast<std::uint64_t>(kMaxCount16); ++i) {
      if (file->ReadAt(i * TradeDossierRecord::kLength, record) < record.size()) break;  // shrank meanwhile
      codes.push_back(GetText(record, TradeDossierRecord::TradeDossierCode));
    }
  } catch (const FileError&) {
    // No trade-dossier file: no trade dossier.
  }
  return codes;
}

std::string CaseFolded(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  // By the one UTF-8 rule of every reader of names: a byte that starts no well-formed
  // sequence stays as it is, and never takes the next byte with it.
  ForEachUtf8Character(name, [&folded](std::string_view sequence, std::uint32_t codePoint) {
    if (codePoint == kNotUtf8 || codePoint >= 0x800) {
      folded += sequence;
    } else if (codePoint < 0x80) {
      folded += static_cast<char>(UpperCase(codePoint));
    } else {
      // Every letter of Windows-1252 takes two bytes in UTF-8, in either case.
      const char32_t c = UpperCase(codePoint);
      folded += static_cast<char>(0xC0 | (c >> 6));
      folded += static_cast<char>(0x80 | (c & 0x3F));
    }
  });
  return folded;
}

std::optional<std::string> NameInOtherCase(const std::vector<std::string>& names, std::string_view name) {
  const std::string wanted = CaseFolded(name);
  for (const std::string& other : names) {
    if (other != name && CaseFolded(other) == wanted) return other;
  }
  return std::nullopt;
}

void RefuseNameInOtherCase(const std::string& folder, const std::string& name, const std::string& found) {
  throw DossierError(Substitute(Tr("cannot update the dossier '{1}': its file '{2}' is missing, but the folder holds '{3}', whose "
                                   "name differs only in letter case; rename the dossier's files to the expected case (here "
                                   "'{2}'), then run the update again"),
                                {folder, name, found}));
}

}  // namespace du
