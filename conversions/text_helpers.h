// Text and date helpers shared by the ledger-entry and payment-mode conversions.
//
// Record texts are Windows-1252 bytes held in std::string / std::string_view.
// Nothing here depends on the C locale.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace du {

// Windows-1252 case mapping on single bytes. Upper maps a-z, 0xE0-0xFE (except
// 0xF7, the division sign) down by 0x20 and 0x9A/0x9C/0x9E/0xFF to 0x8A/0x8C/
// 0x8E/0x9F; lower is the exact inverse (0xD7, the multiplication sign, stays).
// Every other byte maps to itself.
char UpperCase1252(char c);
char LowerCase1252(char c);
std::string UpperCase1252(std::string_view text);
std::string LowerCase1252(std::string_view text);

// Trims spaces (0x20 only) at both ends, then folds the accented capitals
// É È Ê (0xC9 0xC8 0xCA) to 'E', À (0xC0) to 'A' and Ô (0xD4) to 'O'.
// Small accented letters and all other accented capitals are kept.
std::string FoldAccents(std::string_view text);

// True when every space-separated word of `words` occurs in `text`, left to
// right and without overlapping, after both were upper-cased and folded.
// Empty (or blank) `words` match any text, including an empty one.
bool TextMatches(std::string_view text, std::string_view words);

// True when the exercise described by a 26-byte exercise record exists, i.e.
// its second date (bytes 8-15, "dd/mm/yy") is a real calendar date. Day, month
// and year are read at bytes 0-1, 3-4 and 6-7 of the date: its separators,
// whichever system wrote them, do not matter. A blank date, a record of zero
// bytes (read beyond the end of the file) or a record too short to hold the date
// is never present.
bool IsExercisePresent(std::span<const std::uint8_t> exerciseRecord);

}  // namespace du
