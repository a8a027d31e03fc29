// The members of record layouts: a layout is a list of members (name, offset, width, kind),
// written once, that a reader can check line by line against the documented record layouts.
// The kind says how a member's bytes decode; the conversions move most members as raw bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace du {

enum class MemberKind {
  kText,     // fixed-width Windows-1252 text
  kDate,     // an 8-character "dd/mm/yy" text whose separators are those of the writing system
  kInt16,    // 16-bit little-endian two's complement
  kInt32,    // 32-bit little-endian two's complement
  kValue4,   // 4 raw bytes, never interpreted
  kValue8,   // 8 raw bytes (floating-point or scaled currency), never interpreted
  kBlock,    // a run of sub-records, carried as raw bytes
};

struct Member {
  std::string_view name;
  std::size_t offset;
  std::size_t width;
  MemberKind kind;

  constexpr std::size_t end() const { return offset + width; }
};

// True when the members follow each other with no gap and no overlap from byte 0 and end
// exactly at `length`: the check every layout table passes at compile time.
template <std::size_t N>
constexpr bool CoversExactly(const std::array<Member, N>& members, std::size_t length) {
  std::size_t next = 0;
  for (const Member& m : members) {
    if (m.offset != next || m.width == 0) return false;
    const std::size_t expected = m.kind == MemberKind::kInt16   ? 2
                                 : m.kind == MemberKind::kInt32  ? 4
                                 : m.kind == MemberKind::kValue4 ? 4
                                 : m.kind == MemberKind::kValue8 ? 8
                                 : m.kind == MemberKind::kDate   ? 8
                                                                 : m.width;
    if (m.width != expected) return false;
    next = m.end();
  }
  return next == length;
}

// The members of a layout followed by those a later release appends.
template <std::size_t N, typename... More>
constexpr std::array<Member, N + sizeof...(More)> Appended(const std::array<Member, N>& members, const More&... more) {
  std::array<Member, N + sizeof...(More)> all{};
  std::size_t i = 0;
  for (const Member& m : members) all[i++] = m;
  ((all[i++] = more), ...);
  return all;
}

inline std::int16_t GetI16(ConstByteSpan record, const Member& m) { return GetI16(record, m.offset); }
inline void PutI16(ByteSpan record, const Member& m, std::int16_t v) { PutI16(record, m.offset, v); }
inline std::int32_t GetI32(ConstByteSpan record, const Member& m) { return GetI32(record, m.offset); }
inline void PutI32(ByteSpan record, const Member& m, std::int32_t v) { PutI32(record, m.offset, v); }
inline std::string GetText(ConstByteSpan record, const Member& m) {
  return GetText(record, m.offset, m.width);
}
inline void PutText(ByteSpan record, const Member& m, std::string_view text) {
  PutText(record, m.offset, m.width, text);
}
inline ConstByteSpan Bytes(ConstByteSpan record, const Member& m) {
  return record.subspan(m.offset, m.width);
}
inline ByteSpan Bytes(ByteSpan record, const Member& m) { return record.subspan(m.offset, m.width); }

}  // namespace du
