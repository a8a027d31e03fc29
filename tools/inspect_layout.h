// What dossier-inspect knows of a data file from its layout: which layout a file name
// belongs to, the releases that hold it, and each member of a record decoded as its layout
// declares it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/catalogue.h"
#include "base/bytes.h"

namespace du::inspect {

// The layout whose stem starts `name` with something after it (the longest such stem), or
// nullptr. With `ignoreCase`, letters of the name and the stem are compared in either case.
const LayoutEntry* LayoutOfName(std::string_view name, bool ignoreCase = false);

// The releases a layout belongs to, from the data versions that hold it: data version 120 is
// release 12.0, so {120, 171} gives "12.0-17.0" and {171, every later} "17.1-".
std::string ReleasesText(const DataVersions& versions);
// A data version as a release: 150 gives "15.0".
std::string ReleaseOf(std::int32_t version);

// One name per member, in order; a name that comes again (the two parts of a member a
// widening split, the bytes inserted by two widenings) gets ".2", ".3", ...
std::vector<std::string> ColumnNames(const std::vector<Member>& members);

struct MemberValue {
  enum class Kind { kNumber, kText, kBytes };
  Kind kind;
  std::string text;          // kText: UTF-8; kBytes: lowercase hexadecimal, two digits a byte
  std::int64_t number = 0;   // kNumber
};

// A member of `record` as its layout declares it: texts and dates decoded from Windows-1252
// to UTF-8 with their trailing spaces removed (kept when `raw`), 16- and 32-bit integers as
// numbers, 4- and 8-byte values and runs of sub-records as their bytes in hexadecimal.
MemberValue DecodeMember(ConstByteSpan record, const Member& member, bool raw);

// True when a date member holds a date as the host writes them: blank (spaces or zero
// bytes), or "dd?mm?yy" with digits or spaces in the places of the digits and any separator.
bool IsWellFormedDate(ConstByteSpan date);

}  // namespace du::inspect
