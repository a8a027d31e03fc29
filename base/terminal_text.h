// Texts made safe for a terminal or a log: whatever bytes a file name, a folder name or a
// message holds, what is printed can never send the terminal a command or split a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace du {

// Whether a code point is a control character: C0, DEL or C1.
constexpr bool IsControlCharacter(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// `utf8` for a terminal or a log: control characters (C0 with the line break, DEL, C1) and
// bytes that are not UTF-8 are written as \xNN.
std::string TerminalSafe(std::string_view utf8);

}  // namespace du
