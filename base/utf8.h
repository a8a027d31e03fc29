// UTF-8 as every reader of names and texts decodes it, by one rule: a well-formed sequence
// (shortest form, no surrogate, at most U+10FFFF) is one character; a byte that starts no
// such sequence is one character of its own, never dropped and never merged with the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace du {

// The length of the well-formed UTF-8 sequence at the start of `text` (not empty), 0 when
// there is none.
std::size_t Utf8SequenceLength(std::string_view text);

// The code point of a well-formed sequence of `length` bytes.
std::uint32_t Utf8CodePoint(std::string_view text, std::size_t length);

// Appends the UTF-8 sequence of a code point (below U+110000, no surrogate) to `out`.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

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

// The byte length of the character that starts at byte `at` of `text` (`at` < its size): that
// of its well-formed sequence, else 1.
inline std::size_t Utf8CharacterLength(std::string_view text, std::size_t at) {
  const std::size_t length = Utf8SequenceLength(text.substr(at));
  return length == 0 ? 1 : length;
}

// The number of characters of `text`.
inline std::size_t CountUtf8Characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += Utf8CharacterLength(text, at)) ++count;
  return count;
}

}  // namespace du
