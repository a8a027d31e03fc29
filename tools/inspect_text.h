// How dossier-inspect writes texts: record texts decoded from Windows-1252 and file names,
// made safe for a terminal, a CSV reader or a JSON reader whatever bytes they hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/terminal_text.h"

namespace du::inspect {

// `utf8` for a terminal: control characters (C0, DEL, C1) and bytes that are not UTF-8 are
// written as \xNN, so that a record or a file name can never send the terminal a command.
using ::du::TerminalSafe;

// The number of characters of a UTF-8 text (every character of a record text takes one
// column on a terminal).
std::size_t Columns(std::string_view utf8);

// The first `columns` characters of `utf8`; a longer text ends with "…" within them.
std::string CutToColumns(std::string_view utf8, std::size_t columns);

// `utf8` in at most `columns` characters: a longer text keeps its start and its end, with
// "…" in place of its middle (a file name stays recognisable by both ends).
std::string ShortenInMiddle(std::string_view utf8, std::size_t columns);

// `text` in lines of at most `width` characters, broken between words only: the first line
// starts with `first`, the next ones with `indent` spaces. A word longer than a whole line
// is shortened in its middle.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width, std::string_view first, std::size_t indent);

// `text` as one CSV field: quoted, with its quotes doubled, when it holds a comma, a quote,
// a line break, a control character or a space at either end; as it is otherwise.
std::string CsvField(std::string_view text);

}  // namespace du::inspect
