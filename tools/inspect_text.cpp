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
    if (taken + 1 < columns) out += sequence;
    ++taken;
  });
  if (columns > 0) out += "\xE2\x80\xA6";  // …
  return out;
}

std::string CsvField(std::string_view text) {
  bool quote = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  ForEachUtf8Character(text, [&](std::string_view, std::uint32_t cp) {
    if (cp == ',' || cp == '"' || cp == kNotUtf8 || IsControlCharacter(cp)) quote = true;
  });
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace du::inspect
