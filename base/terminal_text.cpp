#include "base/terminal_text.h"

#include <array>
#include <cstdio>

namespace du {


std::string TerminalSafe(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachUtf8Character(utf8, [&](std::string_view sequence, std::uint32_t cp) {
    if (cp == kNotUtf8 || IsControlCharacter(cp)) {
      // A C1 control comes as two bytes; its code point names it.
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02X", static_cast<unsigned>(cp == kNotUtf8 ? static_cast<std::uint8_t>(sequence[0]) : cp));
      out += hex.data();
    } else {
      out += sequence;
    }
  });
  return out;
}

}  // namespace du
