/*
 * Turns file names, version numbers and record bytes into what an inspection shows. The functions
 * keep no state between calls: each works from its arguments, and the search by name also from the
 * layout catalogue.
 */
#include "tools/inspect_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "run/dossier_names.h"
#include "base/sha256.h"
#include "base/windows1252.h"

namespace du::inspect {
namespace {

// A name equal to the stem does not count, since nothing would be left for a code.
bool StartsWith(std::string_view name, std::string_view stem, bool ignoreCase) {
  if (name.size() <= stem.size()) return false;
  if (!ignoreCase) return name.starts_with(stem);
  return CaseFolded(name.substr(0, stem.size())) == CaseFolded(stem);
}

bool IsDigit(Byte b) { return b >= '0' && b <= '9'; }

}  // namespace

// Takes the longest stem that starts the name and does not look at the ending, so a result does
// not prove that the name is a valid data file.
const LayoutEntry* LayoutOfName(std::string_view name, bool ignoreCase) {
  const LayoutEntry* found = nullptr;
  for (const LayoutEntry& layout : LayoutCatalogue()) {
    if (StartsWith(name, layout.file.stem, ignoreCase) &&
        (found == nullptr || layout.file.stem.size() > found->file.stem.size())) {
      found = &layout;
    }
  }
  return found;
}

// Version 171 gives "17.1". The last digit comes from the absolute value, because -12 % 10 is -2
// in C++ and would print "-1.-2".
std::string ReleaseOf(std::int32_t version) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), "%d.%d", version / 10, (version < 0 ? -version : version) % 10);
  return text.data();
}

// `below` is exclusive: from 120 and below 171 gives "12.0-17.0", and a range without an end gives
// "12.0-".
std::string ReleasesText(const DataVersions& versions) {
  const std::string from = ReleaseOf(versions.from);
  if (versions.below == kEveryLaterVersion) return from + "-";
  return from + "-" + ReleaseOf(versions.below - 1);
}

// Makes repeated names distinct: the first keeps its name and later ones get their rank, so A, B,
// A becomes A, B, A.2.
std::vector<std::string> ColumnNames(const std::vector<Member>& members) {
  std::vector<std::string> names;
  std::map<std::string_view, int> seen;
  for (const Member& m : members) {
    const int count = ++seen[m.name];
    names.push_back(count == 1 ? std::string(m.name) : std::string(m.name) + "." + std::to_string(count));
  }
  return names;
}

// `raw` matters only for text and dates, where it keeps the trailing spaces. Leading spaces stay
// either way, and a field of spaces alone becomes empty text.
MemberValue DecodeMember(ConstByteSpan record, const Member& member, bool raw) {
  const ConstByteSpan bytes = Bytes(record, member);
  switch (member.kind) {
    case MemberKind::kInt16:
      return {MemberValue::Kind::kNumber, {}, GetI16(record, member)};
    case MemberKind::kInt32:
      return {MemberValue::Kind::kNumber, {}, GetI32(record, member)};
    case MemberKind::kText:
    case MemberKind::kDate: {
      std::size_t end = bytes.size();
      if (!raw) {
        while (end > 0 && bytes[end - 1] == kSpace) --end;
      }
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), end);
      return {MemberValue::Kind::kText, Windows1252ToUtf8(text), 0};
    }
    case MemberKind::kValue4:
    case MemberKind::kValue8:
    case MemberKind::kBlock:
      break;
  }
  // These kinds are shown as hexadecimal bytes, without being read as a number.
  return {MemberValue::Kind::kBytes, ToHex(bytes), 0};
}

// Checks the form, not the calendar: "99/99/99" passes. A field of all spaces or all zero bytes
// counts as no date and passes at any length.
bool IsWellFormedDate(ConstByteSpan date) {
  if (std::all_of(date.begin(), date.end(), [](Byte b) { return b == kSpace; })) return true;
  if (std::all_of(date.begin(), date.end(), [](Byte b) { return b == 0; })) return true;
  // Must come before the loop, which reads up to index 7.
  if (date.size() != 8) return false;
  // Each pair may have one space in place of a digit, not two: " 1/02/24" passes, "  /02/24" does
  // not.
  for (const std::size_t field : std::array<std::size_t, 3>{0, 3, 6}) {
    const Byte a = date[field];
    const Byte b = date[field + 1];
    if (!(IsDigit(a) || a == kSpace) || !(IsDigit(b) || b == kSpace) || !(IsDigit(a) || IsDigit(b))) return false;
  }
  // Any separator but a digit will do, so "01-02-24" passes and "01020324" fails.
  return !IsDigit(date[2]) && !IsDigit(date[5]);
}

}  // namespace du::inspect
