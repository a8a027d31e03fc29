/*
 * Escapes, measures, cuts and quotes UTF-8 texts that may hold malformed bytes. TerminalSafe,
 * Columns, CutToColumns and CsvField all walk the text through ForEachCharacter, so they agree on
 * what one character is: a well-formed sequence, or a single byte that starts none. The functions
 * keep no state.
 */
#include "tools/inspect_text.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace du::inspect {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t SequenceLength(std::string_view text) {
  // Reads the first byte at once, so `text` must not be empty.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // The shift keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C3
  // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  std::uint32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past the end of Unicode.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// The code point of a well-formed sequence of `length` bytes.
std::uint32_t CodePoint(std::string_view text, std::size_t length) {
  if (length == 1) return static_cast<std::uint8_t>(text[0]);
  std::uint32_t cp = static_cast<std::uint8_t>(text[0]) & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<std::uint8_t>(text[i]) & 0x3Fu);
  return cp;
}

bool IsControl(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

std::string Hex(std::uint32_t value, const char* format) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), format, static_cast<unsigned>(value));
  return text.data();
}

// Calls `each(sequence, codePoint)` for every character; a byte that starts no well-formed
// sequence comes alone with the code point 0xFFFFFFFF.
template <typename Each>
void ForEachCharacter(std::string_view text, Each each) {
  constexpr std::uint32_t kNotUtf8 = 0xFFFFFFFF;
  // Each turn removes at least one byte, so malformed text cannot stall the loop.
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) {
      each(text.substr(0, 1), kNotUtf8);
      text.remove_prefix(1);
    } else {
      each(text.substr(0, length), CodePoint(text, length));
      text.remove_prefix(length);
    }
  }
}

}  // namespace

std::string TerminalSafe(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCharacter(utf8, [&](std::string_view sequence, std::uint32_t cp) {
    if (cp == 0xFFFFFFFF || IsControl(cp)) {
      // A C1 control comes as two bytes; its code point names it.
      out += Hex(cp == 0xFFFFFFFF ? static_cast<std::uint8_t>(sequence[0]) : cp, "\\x%02X");
    } else {
      out += sequence;
    }
  });
  return out;
}

std::size_t Columns(std::string_view utf8) {
  std::size_t columns = 0;
  ForEachCharacter(utf8, [&](std::string_view, std::uint32_t) { ++columns; });
  return columns;
}

std::string CutToColumns(std::string_view utf8, std::size_t columns) {
  if (Columns(utf8) <= columns) return std::string(utf8);
  std::string out;
  std::size_t taken = 0;
  ForEachCharacter(utf8, [&](std::string_view sequence, std::uint32_t) {
    // Keeps columns - 1 characters and leaves the last place to the ellipsis: "Calendrier" cut to
    // 5 gives "Cale…". With 0 columns the result is empty.
    if (taken + 1 < columns) out += sequence;
    ++taken;
  });
  if (columns > 0) out += "\xE2\x80\xA6";  // …
  return out;
}

std::string CsvField(std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  ForEachCharacter(text, [&](std::string_view, std::uint32_t cp) {
    if (cp == ',' || cp == '"' || cp == 0xFFFFFFFF || IsControl(cp)) quote = true;
  });
  if (!quote) return std::string(text);
  std::string out = "\"";
  // Going byte by byte is enough, since the byte of a quote never occurs inside a longer UTF-8
  // sequence.
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace du::inspect
