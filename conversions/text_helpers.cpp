/*
 * Compares and changes the case of Windows-1252 text, one byte per character, and decides from a
 * stored date whether an exercise record is in use. Matching first raises both texts to upper
 * case, then folds accents, then looks for the words in order. The date test cuts a field out of
 * the record and checks its day, month and year against the calendar. The functions share no
 * state, and the case and accent functions return new strings.
 */
#include "conversions/text_helpers.h"

#include <algorithm>
#include <array>

#include "layouts/shared_records.h"

namespace du {

namespace {

// Where char is signed, a byte such as 0xE9 is negative and would fail the range tests below;
// going through unsigned char keeps it at 233.
constexpr unsigned char UnsignedOf(char c) { return static_cast<unsigned char>(c); }
constexpr char Char(unsigned b) { return static_cast<char>(static_cast<unsigned char>(b)); }

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The result is a view into the caller's characters, so it lives no longer than they do. Only
// spaces are cut; tabs and zero bytes stay.
std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Value of a 2-byte date field ("31", " 1", "1 "), or -1 when the field,
// stripped of spaces at both ends, is not 1 or 2 ASCII digits.
int DateFieldValue(std::string_view field) {
    const std::string_view digits = TrimSpaces(field);
    // The empty test is needed because all_of is true for an empty range, which would turn a blank
    // field into 0.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) return -1;
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int month, int year) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// "dd/mm/yy" with any separators; two-digit years below 30 belong to 2000-2029.
bool IsValidStoredDate(std::string_view date) {
    // The separators at offsets 2 and 5 are never looked at. The text needs at least 6 characters,
    // or substr throws std::out_of_range.
    const int day = DateFieldValue(date.substr(0, 2));
    const int month = DateFieldValue(date.substr(3, 2));
    const int yy = DateFieldValue(date.substr(6, 2));
    // Must come before DaysInMonth, which relies on the month range. A day of 0 passes here and is
    // refused by the last test.
    if (day < 0 || month < 1 || month > 12 || yy < 0) return false;
    // 29 gives 2029 and 30 gives 1930.
    const int year = yy < 30 ? 2000 + yy : 1900 + yy;
    return day >= 1 && day <= DaysInMonth(month, year);
}

}  // namespace

char UpperCase1252(char c) {
    const unsigned b = UnsignedOf(c);
    // Upper and lower case lie 0x20 apart here: 0xE9 (é) becomes 0xC9 (É). 0xF7 is the division
    // sign, and subtracting would make it a multiplication sign.
    if ((b >= 0x61 && b <= 0x7A) || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) return Char(b - 0x20);
    switch (b) {
        // These four letters do not follow the 0x20 distance, so each pair is listed.
        case 0x9A: return Char(0x8A);
        case 0x9C: return Char(0x8C);
        case 0x9E: return Char(0x8E);
        case 0xFF: return Char(0x9F);
        default: return c;
    }
}

char LowerCase1252(char c) {
    const unsigned b = UnsignedOf(c);
    // The reverse mapping; 0xD7, the multiplication sign, is left alone for the same reason.
    if ((b >= 0x41 && b <= 0x5A) || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) return Char(b + 0x20);
    switch (b) {
        case 0x8A: return Char(0x9A);
        case 0x8C: return Char(0x9C);
        case 0x8E: return Char(0x9E);
        case 0x9F: return Char(0xFF);
        default: return c;
    }
}

std::string UpperCase1252(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = UpperCase1252(c);
    return result;
}

std::string LowerCase1252(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = LowerCase1252(c);
    return result;
}

// Folds capitals only, so lower-case text must go through UpperCase1252 first, as TextMatches
// does. Spaces at both ends are cut too.
std::string FoldAccents(std::string_view text) {
    std::string result(TrimSpaces(text));
    for (char& c : result) {
        switch (UnsignedOf(c)) {
            case 0xC9: case 0xC8: case 0xCA: c = 'E'; break;  // É È Ê
            case 0xC0: c = 'A'; break;                        // À
            case 0xD4: c = 'O'; break;                        // Ô
            default: break;
        }
    }
    return result;
}

// Words match as parts of words: "cot reglee" matches "Cotisation réglée", with COT found at 0 and
// REGLEE at 11. With no words the answer is true.
bool TextMatches(std::string_view text, std::string_view words) {
    const std::string folded_text = FoldAccents(UpperCase1252(text));
    const std::string folded_words = FoldAccents(UpperCase1252(words));
    const std::string_view all_words(folded_words);

    // Leftmost match of each word, the next one searched after its end: the words
    // then occur in order without overlapping exactly when this finds them all.
    std::size_t search_from = 0;
    std::size_t word_start = 0;
    while (word_start < all_words.size()) {
        std::size_t word_end = all_words.find(' ', word_start);
        if (word_end == std::string_view::npos) word_end = all_words.size();
        if (word_end > word_start) {  // consecutive spaces give empty words, which match anything
            const std::string_view word = all_words.substr(word_start, word_end - word_start);
            const std::size_t found = folded_text.find(word, search_from);
            if (found == std::string::npos) return false;
            // Moving past the match stops one stretch of text from serving two words: "AB B" does
            // not match "AB".
            search_from = found + word.size();
        }
        word_start = word_end + 1;
    }
    return true;
}

bool IsExercisePresent(std::span<const std::uint8_t> exerciseRecord) {
    const Member& date2 = ExerciseRecord::Date2;
    // A short or empty record counts as absent; subspan does not check its bounds, so this test
    // must come first.
    if (exerciseRecord.size() < date2.end()) return false;
    const std::span<const std::uint8_t> date = exerciseRecord.subspan(date2.offset, date2.width);
    return IsValidStoredDate(std::string_view(reinterpret_cast<const char*>(date.data()), date.size()));
}

}  // namespace du
