// A copy of one record layout into another, written as a table: one rule per member (or run
// of members) of the new record, in order, saying where its bytes come from.
//
//   Copy(to, from)       the bytes of the old member `from`; when `to` is wider, spaces follow
//   Keep(member)         the bytes the old record has at the same place: Copy(member, member)
//   Zeros(to)            zero bytes
//   Constant(to, text)   the text, padded with spaces (Constant(to, "") gives spaces)
//
// MapsExactly checks at compile time that the rules fill the new record from its first byte
// to its last, in order, and read only inside the old record.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "records/layout.h"
#include "records/record_copy.h"

namespace du {

struct ByteRule {
  enum class Kind { kCopy, kZeros, kConstant };
  Kind kind;
  Member to;
  Member from;
  std::string_view text;
};

constexpr ByteRule Copy(Member to, Member from) { return {ByteRule::Kind::kCopy, to, from, {}}; }
constexpr ByteRule Keep(Member member) { return Copy(member, member); }
constexpr ByteRule Zeros(Member to) { return {ByteRule::Kind::kZeros, to, {}, {}}; }
constexpr ByteRule Constant(Member to, std::string_view text) {
  return {ByteRule::Kind::kConstant, to, {}, text};
}

// The run of consecutive members from `first` to `last`, both included, as one member.
constexpr Member Through(const Member& first, const Member& last) {
  return {first.name, first.offset, last.end() - first.offset, MemberKind::kBlock};
}

constexpr bool MapsExactly(std::span<const ByteRule> rules, std::size_t oldLength, std::size_t newLength) {
  std::size_t next = 0;
  for (const ByteRule& rule : rules) {
    if (rule.to.offset != next || rule.to.width == 0) return false;
    if (rule.kind == ByteRule::Kind::kCopy &&
        (rule.from.width == 0 || rule.from.width > rule.to.width || rule.from.end() > oldLength)) {
      return false;
    }
    if (rule.kind == ByteRule::Kind::kConstant && rule.text.size() > rule.to.width) return false;
    next = rule.to.end();
  }
  return next == newLength;
}

// Builds one new record from one old record by the rules.
inline void ApplyByteMap(std::span<const ByteRule> rules, ConstByteSpan oldRecord, ByteSpan newRecord) {
  for (const ByteRule& rule : rules) {
    const ByteSpan to = Bytes(newRecord, rule.to);
    switch (rule.kind) {
      case ByteRule::Kind::kCopy: {
        const ConstByteSpan from = Bytes(oldRecord, rule.from);
        std::memcpy(to.data(), from.data(), from.size());
        std::fill(to.begin() + static_cast<std::ptrdiff_t>(from.size()), to.end(), kSpace);
        break;
      }
      case ByteRule::Kind::kZeros:
        std::fill(to.begin(), to.end(), Byte{0});
        break;
      case ByteRule::Kind::kConstant:
        PutText(newRecord, rule.to, rule.text);
        break;
    }
  }
}

// The per-record step of CopyRecords for a table of rules, which must outlive the mapper.
inline RecordMapper ByteMapper(std::span<const ByteRule> rules) {
  return [rules](ConstByteSpan oldRecord, ByteSpan newRecord) { ApplyByteMap(rules, oldRecord, newRecord); };
}

}  // namespace du
