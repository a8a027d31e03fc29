// Sizes as a person reads them.
#pragma once

#include <cstdint>
#include <string>

namespace du {

// A number of tenths as a decimal number with one decimal, written as the language of the
// messages writes it: "0.4" in English, "0,4" in French.
std::string TenthsText(std::uint64_t tenths);

// A number of bytes in the largest unit that keeps it at 1 or more, with one decimal as
// TenthsText writes it: "512 bytes", "1.5 KiB", "2.3 MiB", "77.2 GiB". The unit is chosen
// after rounding, so 1,048,575 bytes read "1.0 MiB", never "1024.0 KiB".
std::string SizeText(std::uint64_t bytes);

}  // namespace du
