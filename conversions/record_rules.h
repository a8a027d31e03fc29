// The one vocabulary of record conversions. A table says, for each member (or run of
// members) of the new record, where its bytes come from:
//
//   Copy(to, from)          the bytes of the old member, unchanged (same width)
//   Keep(member)            Copy(member, member): the old bytes at the same place
//   WidenTo32(to, from)     a 16-bit signed integer sign-extended to 32 bits: -1 gives FF FF FF FF
//   WidenText(to, from)     the old text followed by as many spaces as `to` is wider
//   Spaces(to)              a text the old record lacks, all spaces
//   Zeros(to)               zero bytes
//   Constant(to, text)      the text, padded with spaces
//   Fill(to, byte)          `to` filled with one byte value: the fill a resize inserts
//   SplitByPaymentLetter(to, amount, code)
//                           one 8-byte amount becomes six: element 0 the total, and the amount
//                           once more in the element of its payment letter ("C" 1, "E" 2,
//                           "V" 3, "T" 4, any other byte 5), zero bytes in the others. The
//                           letter comes from the old 3-byte payment code: "NON", "NNO" and
//                           "ONN", the older form, stand for "C", "E" and "A"; any other code
//                           gives its first byte. Comparisons are exact.
//   Drop(from)              an old member the new record no longer holds
//   Again(rule)             the rule reads old bytes that another rule reads too (a member
//                           copied to a second place)
//
// MapsEveryByteOnce proves a table at compile time: each rule's members suit it, every byte
// of the new record is set by exactly one rule, and every byte of the old record is read (or
// dropped) by exactly one rule besides those marked Again. Every table of the update passes it
// in a static_assert beside its declaration.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "layouts/member.h"
#include "layouts/resize_rows.h"
#include "layouts/stems.h"

namespace du {

enum class RuleKind {
  kCopy,
  kWidenTo32,
  kWidenText,
  kSpaces,
  kZeros,
  kConstant,
  kFill,
  kSplitByPaymentLetter,
  kDrop,
};

// A member that a rule does not have (no old bytes read, or no new bytes set).
inline constexpr Member kNoMember{"", 0, 0, MemberKind::kBlock};

struct Rule {
  RuleKind kind;
  Member to = kNoMember;    // in the new record
  Member from = kNoMember;  // in the old record
  Member key = kNoMember;   // kSplitByPaymentLetter: the old 3-byte payment code
  std::string_view text{};  // kConstant
  Byte fill = 0;            // kFill
  bool again = false;       // its old bytes are also read by another rule
};

constexpr Rule Copy(Member to, Member from) { return {RuleKind::kCopy, to, from}; }
constexpr Rule Keep(Member member) { return Copy(member, member); }
constexpr Rule WidenTo32(Member to, Member from) { return {RuleKind::kWidenTo32, to, from}; }
constexpr Rule WidenText(Member to, Member from) { return {RuleKind::kWidenText, to, from}; }
constexpr Rule Spaces(Member to) { return {RuleKind::kSpaces, to}; }
constexpr Rule Zeros(Member to) { return {RuleKind::kZeros, to}; }
constexpr Rule Constant(Member to, std::string_view text) { return {RuleKind::kConstant, to, kNoMember, kNoMember, text}; }
constexpr Rule Fill(Member to, Byte fill) { return {RuleKind::kFill, to, kNoMember, kNoMember, {}, fill}; }
constexpr Rule SplitByPaymentLetter(Member to, Member amount, Member code) {
  return {RuleKind::kSplitByPaymentLetter, to, amount, code};
}
constexpr Rule Drop(Member from) { return {RuleKind::kDrop, kNoMember, from}; }
constexpr Rule Again(Rule rule) {
  rule.again = true;
  return rule;
}

// The run of consecutive members from `first` to `last`, both included, as one member.
constexpr Member Through(const Member& first, const Member& last) {
  return {first.name, first.offset, last.end() - first.offset, MemberKind::kBlock};
}

// A conversion of one record layout into another: the two record lengths and the rules.
struct RecordTable {
  std::size_t oldLength;
  std::size_t newLength;
  std::span<const Rule> rules;
};

// The split of one amount into the total and the five payment letters' elements.
inline constexpr std::size_t kAmountWidth = 8;
inline constexpr std::size_t kSplitAmounts = 6;

namespace rules_detail {

constexpr bool IsNumber(MemberKind kind) {
  return kind == MemberKind::kInt16 || kind == MemberKind::kInt32;
}
constexpr bool IsText(MemberKind kind) { return kind == MemberKind::kText || kind == MemberKind::kDate; }

constexpr bool SuitsItsMembers(const Rule& r) {
  const bool sets = r.to.width > 0;
  const bool reads = r.from.width > 0;
  if (r.kind != RuleKind::kSplitByPaymentLetter && r.key.width != 0) return false;
  if (r.again && !reads) return false;
  switch (r.kind) {
    case RuleKind::kCopy:
      // A copy may be empty (a resize that inserts before the first byte or after the last).
      return r.from.width == r.to.width && IsNumber(r.from.kind) == IsNumber(r.to.kind) &&
             (!IsNumber(r.to.kind) || r.from.kind == r.to.kind);
    case RuleKind::kWidenTo32:
      return r.from.kind == MemberKind::kInt16 && r.to.kind == MemberKind::kInt32;
    case RuleKind::kWidenText:
      return IsText(r.from.kind) && IsText(r.to.kind) && reads && r.to.width > r.from.width;
    case RuleKind::kSpaces:
      return sets && !reads && IsText(r.to.kind);
    case RuleKind::kZeros:
    case RuleKind::kFill:
      return sets && !reads;
    case RuleKind::kConstant:
      return sets && !reads && IsText(r.to.kind) && r.text.size() <= r.to.width;
    case RuleKind::kSplitByPaymentLetter:
      return r.from.kind == MemberKind::kValue8 && r.to.width == kSplitAmounts * kAmountWidth &&
             r.key.width == 3 && IsText(r.key.kind);
    case RuleKind::kDrop:
      return reads && !sets;
  }
  return false;
}

constexpr bool Holds(const Member& m, std::size_t byte) {
  return m.width > 0 && m.offset <= byte && byte < m.end();
}

}  // namespace rules_detail

// The check every table passes at compile time (see the top of this file).
constexpr bool MapsEveryByteOnce(const RecordTable& table) {
  for (const Rule& r : table.rules) {
    if (!rules_detail::SuitsItsMembers(r)) return false;
    if (r.to.end() > table.newLength || r.from.end() > table.oldLength || r.key.end() > table.oldLength) {
      return false;
    }
  }
  for (std::size_t byte = 0; byte < table.newLength; ++byte) {
    int setters = 0;
    for (const Rule& r : table.rules) setters += rules_detail::Holds(r.to, byte) ? 1 : 0;
    if (setters != 1) return false;
  }
  for (std::size_t byte = 0; byte < table.oldLength; ++byte) {
    int readers = 0;
    for (const Rule& r : table.rules) {
      if (r.again) continue;
      readers += (rules_detail::Holds(r.from, byte) ? 1 : 0) + (rules_detail::Holds(r.key, byte) ? 1 : 0);
    }
    if (readers != 1) return false;
  }
  return true;
}

// A record copy that inserts `newLength - oldLength` bytes of `fill` before byte `position`
// of each old record (counted from 1; oldLength + 1 appends them): the rule of a resize.
constexpr std::array<Rule, 3> ResizeRules(std::size_t oldLength, std::size_t newLength, std::size_t position,
                                          Byte fill) {
  const std::size_t head = position - 1;
  const std::size_t inserted = newLength - oldLength;
  return {
      Copy({"Head", 0, head, MemberKind::kBlock}, {"Head", 0, head, MemberKind::kBlock}),
      Fill({"Inserted", head, inserted, MemberKind::kBlock}, fill),
      Copy({"Tail", head + inserted, oldLength - head, MemberKind::kBlock},
           {"Tail", head, oldLength - head, MemberKind::kBlock}),
  };
}

// The resize is sound: the new records are longer, the position lies in the old record or
// just after it, and the rules map every byte once.
constexpr bool MapsEveryByteOnce(const FileResize& r) {
  const std::size_t oldLength = r.oldFile.recordLength;
  const std::size_t newLength = r.newFile.recordLength;
  if (newLength <= oldLength || r.position < 1 || r.position > oldLength + 1 || r.oldFile.scope != r.newFile.scope) {
    return false;
  }
  const std::array rules = ResizeRules(oldLength, newLength, r.position, r.fill);
  return MapsEveryByteOnce(RecordTable{oldLength, newLength, rules});
}

constexpr bool EveryResizeRowMapsEveryByteOnce() {
  for (const ResizeRow& row : kResizeRows) {
    if (!MapsEveryByteOnce(row.Resize())) return false;
  }
  return true;
}
static_assert(EveryResizeRowMapsEveryByteOnce());

}  // namespace du
