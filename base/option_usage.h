// The usage text of a program, written from its table of options (base/option_table.h).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/option_table.h"

namespace du {

// The usage text, in lines of at most 80 characters: `intro` (in the user's language), its
// synopsis lines as they are and its description (the lines that start with two spaces; an
// empty line between two paragraphs) wrapped; then each option of `table`, its spelling in a
// column and its help, translated, wrapped beside it; then `closing`, wrapped ("" for none).
std::string OptionUsage(std::string_view intro, std::span<const OptionSpec> table, std::string_view closing);

}  // namespace du
