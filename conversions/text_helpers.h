// Text and date helpers shared by the ledger-entry and payment-mode conversions.
//
// Record texts are Windows-1252 bytes held in std::string / std::string_view.
// Nothing here depends on the C locale for record content; only
// SystemDateSeparator() consults the user's locale, and only for the separator.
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

// Rewrites the separators of a stored "dd/mm/yy" date: the characters at
// index 2 and 5 become `separator`, whatever they hold. A text that is empty or
// only spaces is left unchanged; a shorter text has only the positions that
// exist rewritten. The length never changes.
void NormalizeDateSeparators(std::string& text, char separator);

// The date separator of the running system's locale (LC_TIME from the
// environment; on Windows the user's short date format), or '/' when it cannot
// be determined. Consults the locale on
// every call: callers fetch it once and keep it.
char SystemDateSeparator();

// True when the exercise described by a 26-byte exercise record exists, i.e.
// its second date (bytes 8-15, "dd/mm/yy") is a real calendar date. The three
// dates are first given `separator` on a local copy, like the stored record is
// read on the running system; the caller's bytes are never changed and the
// result does not depend on `separator`. A blank date, a record of zero bytes
// (read beyond the end of the file) or a record too short to hold the date is
// never present.
bool IsExercisePresent(std::span<const std::uint8_t> exerciseRecord, char separator);

namespace detail {
// Separator found in a date formatted by the locale: the first character after
// the first run of digits, when it is printable ASCII punctuation; '/' otherwise.
char SeparatorOfFormattedDate(std::string_view formattedDate);
}  // namespace detail

}  // namespace du
