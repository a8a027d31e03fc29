// The names of a dossier folder as the update sees them: which are the names of the
// dossier's data files, and which differ from another name only in letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace du {

class FileSystem;
struct FileStem;

// Whether `name` (a name inside the folder, not a path) is one that a data file of the
// dossier of this code may have:
//   a catalogue stem & DossierCode                     'BANQUE_6.ABC'   (dossier files)
//   a stem & an exercise number 1-99 & "." & DossierCode  'ECR13-7.ABC'  (exercise files)
//   a stem & three characters, a trade-dossier code       'CLIEN_55.001' (trade-dossier files)
bool IsDataFileName(std::string_view name, std::string_view dossierCode);

// The stem of the catalogue of which `name` is a data file of the dossier of this code, by
// the same grammar, where a trade-dossier file ends with one of `tradeCodes` (UTF-8), the
// codes of the dossier's trade dossiers; nothing when it is none.
const FileStem* DataFileStem(std::string_view name, std::string_view dossierCode,
                             const std::vector<std::string>& tradeCodes);

// Whether `name` is a file the update itself writes beside a data file of this dossier: the
// data file's name followed by the ending of a shadow file (also one kept for a copy, or
// one no name reaches any more), of a temporary file, or of the commit journal's temporary
// file. Nothing else in the folder is ever removed as a leftover of the update.
bool IsUpdateFileName(std::string_view name, std::string_view dossierCode);

// The trade-dossier codes of the file "C983_DOS." at `path`, record by record as the update
// walks them (at most 32767), as their Windows-1252 bytes; none when the file is missing or
// cannot be read as a regular file. Only the records are read, nothing is checked.
std::vector<std::string> ReadTradeDossierCodes(FileSystem& fs, const std::string& path);

// The name with its letters in upper case: the ASCII letters and the letters of
// Windows-1252 in UTF-8 names. Two names that differ only in letter case fold alike.
std::string CaseFolded(std::string_view name);

// Among `names`, one that differs from `name` only in letter case; nothing when none does.
std::optional<std::string> NameInOtherCase(const std::vector<std::string>& names, std::string_view name);

// Ends the run: the file `name` of the dossier folder is missing, and `found` is its name in
// another case, which the update would not read.
[[noreturn]] void RefuseNameInOtherCase(const std::string& folder, const std::string& name, const std::string& found);

}  // namespace du
