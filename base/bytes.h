// Record bytes: explicit little-endian integer codecs and fixed-width texts.
//
// Records are byte arrays. Integers are read and written byte by byte in little-endian
// two's complement, whatever the host's byte order; texts are Windows-1252 bytes kept as
// they are (zero bytes included), padded with spaces when shorter, cut when longer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace du {

using Byte = std::uint8_t;
using ByteSpan = std::span<Byte>;
using ConstByteSpan = std::span<const Byte>;

inline constexpr Byte kSpace = 0x20;

inline std::int16_t GetI16(ConstByteSpan record, std::size_t offset) {
  const auto value = static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
  return static_cast<std::int16_t>(value);
}

inline void PutI16(ByteSpan record, std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  record[offset] = static_cast<Byte>(bits & 0xFF);
  record[offset + 1] = static_cast<Byte>(bits >> 8);
}

inline std::int32_t GetI32(ConstByteSpan record, std::size_t offset) {
  const std::uint32_t value = static_cast<std::uint32_t>(record[offset]) |
                              (static_cast<std::uint32_t>(record[offset + 1]) << 8) |
                              (static_cast<std::uint32_t>(record[offset + 2]) << 16) |
                              (static_cast<std::uint32_t>(record[offset + 3]) << 24);
  return static_cast<std::int32_t>(value);
}

inline void PutI32(ByteSpan record, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    record[offset + i] = static_cast<Byte>((bits >> (8 * i)) & 0xFF);
  }
}

// The `width` bytes at `offset`, as a Windows-1252 byte string.
inline std::string GetText(ConstByteSpan record, std::size_t offset, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(record.data() + offset), width);
}

// Stores `text` in the `width` bytes at `offset`: cut when longer, padded with spaces.
inline void PutText(ByteSpan record, std::size_t offset, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) {
    record[offset + i] = i < text.size() ? static_cast<Byte>(text[i]) : kSpace;
  }
}

inline ConstByteSpan AsBytes(std::string_view text) {
  return {reinterpret_cast<const Byte*>(text.data()), text.size()};
}

}  // namespace du
