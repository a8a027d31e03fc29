// Texts made safe for a terminal or a log: whatever bytes a file name, a folder name or a
// message holds, what is printed can never send the terminal a command or split a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace du {

// The length of the well-formed UTF-8 sequence at the start of `text` (not empty), 0 when
// there is none.
std::size_t Utf8SequenceLength(std::string_view text);

// The code point of a well-formed sequence of `length` bytes.
std::uint32_t Utf8CodePoint(std::string_view text, std::size_t length);

// Whether a code point is a control character: C0, DEL or C1.
constexpr bool IsControlCharacter(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// What ForEachUtf8Character gives for a byte that starts no well-formed sequence.
inline constexpr std::uint32_t kNotUtf8 = 0xFFFFFFFF;

// Calls `each(sequence, codePoint)` for every character; a byte that starts no well-formed
// sequence comes alone with the code point kNotUtf8.
template <typename Each>
void ForEachUtf8Character(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t length = Utf8SequenceLength(text);
    if (length == 0) {
      each(text.substr(0, 1), kNotUtf8);
      text.remove_prefix(1);
    } else {
      each(text.substr(0, length), Utf8CodePoint(text, length));
      text.remove_prefix(length);
    }
  }
}

// `utf8` for a terminal or a log: control characters (C0 with the line break, DEL, C1) and
// bytes that are not UTF-8 are written as \xNN.
std::string TerminalSafe(std::string_view utf8);

}  // namespace du
