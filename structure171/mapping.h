// Record mappings as data: where each member of a release 17.1 record gets its bytes.
//
// A mapping is a table with one row per member of the new record, in the order of the new
// layout: the member's name, its offset and form in the old record, its offset and form in
// the new record, and the rule that makes the one into the other. The tables read like the
// layout documentation of the releases, and one small engine applies any of them to every
// record of a file.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "records/bytes.h"
#include "records/layout.h"

namespace du {

// The form of a member, as the tables name it.
struct Form {
  MemberKind kind;
  std::size_t width;
  constexpr bool operator==(const Form&) const = default;
};
inline constexpr Form kInt16{MemberKind::kInt16, 2};
inline constexpr Form kInt32{MemberKind::kInt32, 4};
inline constexpr Form kValue8{MemberKind::kValue8, 8};  // 8 raw bytes, never interpreted
inline constexpr Form kOneByte{MemberKind::kBlock, 1};  // a letter or an index, as a byte value
constexpr Form Text(std::size_t width) { return {MemberKind::kText, width}; }
constexpr Form Int16s(std::size_t count) { return {MemberKind::kBlock, 2 * count}; }   // 16-bit integers
constexpr Form Values8(std::size_t count) { return {MemberKind::kBlock, 8 * count}; }  // 8-byte values

// Where a member sits in a record.
struct Field {
  std::size_t offset;
  Form form;
  constexpr std::size_t end() const { return offset + form.width; }
};
// The old-record side of a member that the old record does not have.
inline constexpr Field kAdded{0, {MemberKind::kBlock, 0}};

enum class Rule {
  kCopied,       // the old bytes unchanged: texts keep every byte, values are never converted
  kWidenedTo32,  // a 16-bit signed integer sign-extended to 32 bits: -1 becomes FF FF FF FF
  kTextWidened,  // the old text followed by as many spaces as the new member is wider
  kSpaces,       // a member the old record lacks, filled with spaces
  // A tax receipt's single amount becomes six 8-byte amounts: element 0 the total, and the
  // amount once more in the element of its payment code letter ("C" 1, "E" 2, "V" 3, "T" 4,
  // any other byte 5), zero bytes in the others. The letter comes from the 3-byte payment
  // code of the old record (`key`): "NON", "NNO" and "ONN", the older form, stand for "C",
  // "E" and "A"; any other code gives its first byte. Comparisons are exact.
  kSplitByPaymentLetter,
};

struct MemberMapping {
  std::string_view member;
  Field from;          // in the old record; kAdded for a member the old record lacks
  Field to;            // in the new record
  Rule rule;
  Field key = kAdded;  // kSplitByPaymentLetter only: where the old payment code is
};

struct MappingTable {
  std::size_t oldLength;
  std::size_t newLength;
  std::span<const MemberMapping> members;
};

namespace mapping_detail {

constexpr bool IsAdded(const Field& field) { return field.form.width == 0; }

constexpr bool FormsSuitRule(const MemberMapping& m) {
  if (m.rule != Rule::kSplitByPaymentLetter && !IsAdded(m.key)) return false;
  switch (m.rule) {
    case Rule::kCopied:
      return !IsAdded(m.from) && m.from.form == m.to.form;
    case Rule::kWidenedTo32:
      return m.from.form == kInt16 && m.to.form == kInt32;
    case Rule::kTextWidened:
      return m.from.form.kind == MemberKind::kText && m.to.form.kind == MemberKind::kText &&
             m.from.form.width > 0 && m.to.form.width > m.from.form.width;
    case Rule::kSpaces:
      return IsAdded(m.from) && m.to.form.kind == MemberKind::kText && m.to.form.width > 0;
    case Rule::kSplitByPaymentLetter:
      return m.from.form == kValue8 && m.to.form == Values8(6) && m.key.form == Text(3);
  }
  return false;
}

constexpr bool Holds(const Field& field, std::size_t byte) {
  return !IsAdded(field) && field.offset <= byte && byte < field.end();
}

}  // namespace mapping_detail

// The check every mapping table passes at compile time: each row's forms suit its rule,
// every byte of the new record is set by exactly one row, and every byte of the old record
// is read by exactly one row (so every read stays inside the old record and no old member
// is forgotten or read twice).
constexpr bool MapsEveryByteOnce(const MappingTable& table) {
  for (const MemberMapping& m : table.members) {
    if (!mapping_detail::FormsSuitRule(m)) return false;
    if (m.to.end() > table.newLength || m.from.end() > table.oldLength || m.key.end() > table.oldLength) {
      return false;
    }
  }
  for (std::size_t byte = 0; byte < table.newLength; ++byte) {
    int setters = 0;
    for (const MemberMapping& m : table.members) setters += mapping_detail::Holds(m.to, byte) ? 1 : 0;
    if (setters != 1) return false;
  }
  for (std::size_t byte = 0; byte < table.oldLength; ++byte) {
    int readers = 0;
    for (const MemberMapping& m : table.members) {
      readers += (mapping_detail::Holds(m.from, byte) ? 1 : 0) + (mapping_detail::Holds(m.key, byte) ? 1 : 0);
    }
    if (readers != 1) return false;
  }
  return true;
}

// The row of `member`, for code that writes old records (the sample dossiers): OldField is
// where the member was in the old record, OldKeyField where the payment code of a split is.
// In a constant expression an unknown member name does not compile.
constexpr const MemberMapping& RowOf(const MappingTable& table, std::string_view member) {
  for (const MemberMapping& m : table.members) {
    if (m.member == member) return m;
  }
  throw std::logic_error("no member of that name in the mapping");
}
constexpr Field OldField(const MappingTable& table, std::string_view member) { return RowOf(table, member).from; }
constexpr Field OldKeyField(const MappingTable& table, std::string_view member) { return RowOf(table, member).key; }

// A mapping table made ready to run over many records: its rows become a few byte
// operations, neighbouring copies merged into one memcpy and neighbouring spaces into one fill.
class MappingPlan {
 public:
  // Throws std::logic_error for a table that fails MapsEveryByteOnce.
  explicit MappingPlan(const MappingTable& table);

  // Sets every byte of `newRecord` (NewLength() bytes) from `oldRecord` (OldLength() bytes).
  void Apply(ConstByteSpan oldRecord, ByteSpan newRecord) const;

  std::size_t OldLength() const { return oldLength_; }
  std::size_t NewLength() const { return newLength_; }

 private:
  enum class Operation { kCopy, kFill, kSignExtend, kSplit };
  struct Step {
    Operation operation;
    std::size_t from;  // old offset (kCopy, kSignExtend, kSplit: the amount)
    std::size_t to;    // new offset
    std::size_t width; // bytes set in the new record
    Byte fill;         // kFill
    std::size_t key;   // kSplit: old offset of the payment code
  };
  void Add(const Step& step);

  std::size_t oldLength_;
  std::size_t newLength_;
  std::vector<Step> steps_;
};

}  // namespace du
