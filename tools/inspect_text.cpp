/*
 * Measures, shortens, wraps and quotes UTF-8 text, counting characters rather than bytes. Columns
 * is the shared measure, and both shortening functions return a text that fits unchanged.
 * WrapWords relies on ShortenInMiddle for words that exceed the room on their line.
 */
#include "tools/inspect_text.h"

#include "base/terminal_text.h"

namespace du::inspect {

std::size_t Columns(std::string_view utf8) {
  std::size_t columns = 0;
  ForEachUtf8Character(utf8, [&](std::string_view, std::uint32_t) { ++columns; });
  return columns;
}

std::string CutToColumns(std::string_view utf8, std::size_t columns) {
  if (Columns(utf8) <= columns) return std::string(utf8);
  std::string out;
  std::size_t taken = 0;
  ForEachUtf8Character(utf8, [&](std::string_view sequence, std::uint32_t) {
    // One column is kept for the "…": "abcdef" in 4 columns becomes "abc…".
    if (taken + 1 < columns) out += sequence;
    ++taken;
  });
  if (columns > 0) out += "\xE2\x80\xA6";  // …
  return out;
}

std::string ShortenInMiddle(std::string_view utf8, std::size_t columns) {
  const std::size_t length = Columns(utf8);
  if (length <= columns) return std::string(utf8);
  if (columns == 0) return {};
  // The start gets the odd character: 12 characters in 8 columns keep 4, the "…" and the last 3.
  // Both parts together are shorter than the text, so they never overlap.
  const std::size_t tail = (columns - 1) / 2;
  const std::size_t head = columns - 1 - tail;
  std::string start;
  std::string end;
  std::size_t at = 0;
  ForEachUtf8Character(utf8, [&](std::string_view sequence, std::uint32_t) {
    if (at < head) start += sequence;
    if (at >= length - tail) end += sequence;
    ++at;
  });
  return start + "\xE2\x80\xA6" + end;  // …
}

std::vector<std::string> WrapWords(std::string_view text, std::size_t width, std::string_view first, std::size_t indent) {
  std::vector<std::string> lines{std::string(first)};
  const std::string pad(indent, ' ');
  std::size_t used = Columns(first);
  bool empty = true;  // the line holds no word yet
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // Runs of spaces give empty words, so they collapse into one separator.
    if (word.empty()) continue;
    std::size_t columns = Columns(word);
    if (!empty && used + 1 + columns > width) {
      lines.push_back(pad);
      used = indent;
      empty = true;
    }
    // Comparing before subtracting keeps the unsigned sizes from wrapping; a full line still
    // offers 1 column.
    const std::size_t room = width > used + (empty ? 0 : 1) ? width - used - (empty ? 0 : 1) : 1;
    const std::string shown = columns > room ? ShortenInMiddle(word, room) : std::string(word);
    columns = Columns(shown);
    lines.back() += (empty ? "" : " ") + shown;
    used += columns + (empty ? 0 : 1);
    empty = false;
  }
  return lines;
}

std::string CsvField(std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  ForEachUtf8Character(text, [&](std::string_view, std::uint32_t cp) {
    if (cp == ',' || cp == '"' || cp == kNotUtf8 || IsControlCharacter(cp)) quote = true;
  });
  if (!quote) return std::string(text);
  std::string out = "\"";
  // Going byte by byte is enough here, as a quote's byte never occurs inside a longer UTF-8
  // character.
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace du::inspect
