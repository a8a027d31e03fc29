/*
 * Checks the text helpers on Windows-1252 bytes: case mapping, accent folding, word matching and
 * the test for a present exercise. The cases are mostly tables of input and expected result, with
 * a trace that names the failing row. The groups build on each other: matching is expected to
 * ignore both case and the accents that folding removes. Bytes above 0x7F are written as hex
 * escapes, so the tests don't depend on the encoding of the source text.
 */
#include "conversions/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Char may be signed, so a value such as 0xE9 goes through unsigned char to keep its bit pattern.
char B(unsigned byte) { return static_cast<char>(static_cast<unsigned char>(byte)); }

// ---------------------------------------------------------------- case mapping

TEST(CaseMapping1252, MapsLettersBothWays) {
    // Most accented pairs lie 0x20 apart like the ASCII letters, but š, œ and ž lie 0x10 apart and
    // ÿ pairs with 0x9F, so a single offset can't serve them all.
    struct Pair { unsigned lower, upper; };
    const Pair pairs[] = {
        {'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0} /* à */, {0xE9, 0xC9} /* é */, {0xE7, 0xC7} /* ç */,
        {0xF6, 0xD6} /* ö */, {0xF8, 0xD8} /* ø */, {0xFE, 0xDE} /* þ */,
        {0x9A, 0x8A} /* š */, {0x9C, 0x8C} /* œ */, {0x9E, 0x8E} /* ž */, {0xFF, 0x9F} /* ÿ */,
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << std::hex << "lower 0x" << p.lower << " upper 0x" << p.upper);
        EXPECT_EQ(du::UpperCase1252(B(p.lower)), B(p.upper));
        EXPECT_EQ(du::LowerCase1252(B(p.upper)), B(p.lower));
        // A letter already in the wanted case must stay as it is.
        EXPECT_EQ(du::UpperCase1252(B(p.upper)), B(p.upper));
        EXPECT_EQ(du::LowerCase1252(B(p.lower)), B(p.lower));
    }
}

// 0x40, 0x5B, 0x60 and 0x7B are the direct neighbours of the ASCII letter ranges, where a bound
// that is off by one would show.
TEST(CaseMapping1252, LeavesNonLettersAndUnpairedLettersAlone) {
    // ÷ and × sit inside the letter ranges; ß, µ and ª have no case partner here.
    for (unsigned byte : {0x00u, 0x20u, 0x40u, 0x5Bu, 0x60u, 0x7Bu, 0x80u, 0x8Bu, 0x9Bu,
                          0xAAu, 0xB5u, 0xBFu, 0xD7u, 0xDFu, 0xF7u}) {
        SCOPED_TRACE(testing::Message() << std::hex << "byte 0x" << byte);
        EXPECT_EQ(du::UpperCase1252(B(byte)), B(byte));
        EXPECT_EQ(du::LowerCase1252(B(byte)), B(byte));
    }
}

// Scans the 256 byte values for properties instead of listed pairs. A mapping that changed nothing
// would pass the idempotence and inverse checks, so the number of changed bytes is checked as
// well.
TEST(CaseMapping1252, WholeByteRangeIsConsistent) {
    int upper_changes = 0;
    int lower_changes = 0;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char c = B(byte);
        const char up = du::UpperCase1252(c);
        const char low = du::LowerCase1252(c);
        SCOPED_TRACE(testing::Message() << std::hex << "byte 0x" << byte);
        EXPECT_EQ(du::UpperCase1252(up), up);   // idempotent
        EXPECT_EQ(du::LowerCase1252(low), low);
        if (up != c) {
            ++upper_changes;
            // Fails if two small letters share one capital, since the capital can lead back to
            // just one of them.
            EXPECT_EQ(du::LowerCase1252(up), c);  // inverse of each other
        }
        if (low != c) {
            ++lower_changes;
            EXPECT_EQ(du::UpperCase1252(low), c);
        }
    }
    // 26 ASCII letters, 30 letters in 0xE0-0xFE and 0xC0-0xDE, plus š œ ž ÿ.
    EXPECT_EQ(upper_changes, 60);
    EXPECT_EQ(lower_changes, 60);
}

TEST(CaseMapping1252, MapsWholeTextsByteByByte) {
    // The literals are split because a hex escape takes in every hex digit that follows: "\xE7a"
    // would read the "a" as part of the number.
    EXPECT_EQ(du::UpperCase1252("\xC9l\xE8ve \xE7" "a 1\xF7" "2"), "\xC9L\xC8VE \xC7" "A 1\xF7" "2");
    EXPECT_EQ(du::LowerCase1252("\xC9L\xC8VE \xC7" "A \x9F\xD7"), "\xE9l\xE8ve \xE7" "a \xFF\xD7");
    // The explicit length keeps the zero byte inside the text; without it the string would stop
    // after "a".
    EXPECT_EQ(du::UpperCase1252(std::string("a\0b", 3)), std::string("A\0B", 3));
    EXPECT_EQ(du::UpperCase1252(""), "");
}

// ---------------------------------------------------------------- accent folding

TEST(FoldAccents, TrimsSpacesAndFoldsTheFiveCapitals) {
    // The rows separate what is folded from what is merely similar: five accented capitals lose
    // their accent, while other accented capitals and the small letters keep theirs.
    struct Case { std::string text, expected; };
    const Case cases[] = {
        {"  \xC9l\xE8ve  ", "El\xE8ve"},                       // É folded, small è kept
        {"\xC9\xC8\xCA\xC0\xD4", "EEEAO"},                      // É È Ê À Ô
        {"\xC7\xD9\xDB\xCE\xCF\xCB\xC2\xDC", "\xC7\xD9\xDB\xCE\xCF\xCB\xC2\xDC"},  // Ç Ù Û Î Ï Ë Â Ü kept
        {"\xE9\xE8\xEA\xE0\xF4", "\xE9\xE8\xEA\xE0\xF4"},      // small é è ê à ô kept
        {"\tA B\t", "\tA B\t"},                                 // only 0x20 is trimmed
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(du::FoldAccents(c.text), c.expected);
    }
}

// ---------------------------------------------------------------- text matching

TEST(TextMatches, FindsWordsIgnoringCaseAndFoldedAccentsInOrder) {
    // FoldAccents keeps a small è, yet "Chèque" must match "cheque", so case has to be evened out
    // before folding. For "anana" the first "ana" uses bytes 0 to 2 and leaves "na", too short for
    // the second; "ananaana" still has one at bytes 5 to 7.
    struct Case { std::string text, words; bool expected; };
    const Case cases[] = {
        {"Ch\xE8que postal", "cheque", true},
        {"CH\xC9QUE", "cheque", true},
        {"Esp\xE8" "ces", "espece", true},
        {"  \xC0 payer  ", "a payer", true},
        {"C\xF4te", "cote", true},
        {"virement", "cheque", false},
        {"", "cheque", false},
        {"", "", true},                                // empty words: pattern of two stars
        {"virement", "", true},
        {"virement", "   ", true},
        {"banque cheque", "cheque banque", false},     // order matters
        {"cheque de banque", "cheque banque", true},
        {"cheque de banque", "cheque  banque", true},  // consecutive spaces behave like one
        {"Re\xE7u", "recu", false},                    // ç is not folded
        {"chequ", "cheque", false},
        {"cheque", "cheque cheque", false},            // words never overlap
        {"chequecheque", "cheque cheque", true},
        {"anana", "ana ana", false},
        {"ananaana", "ana ana", true},
        {"ch\xE9que", "ch\xC9QUE", true},              // words are folded as well
    };
    for (const auto& c : cases) {
        // The quotes make leading, trailing and repeated spaces visible in a failure message.
        SCOPED_TRACE("text '" + c.text + "' words '" + c.words + "'");
        EXPECT_EQ(du::TextMatches(c.text, c.words), c.expected);
    }
}

// ---------------------------------------------------------------- exercise presence

std::vector<std::uint8_t> ExerciseRecord(const std::string& date1, const std::string& date2,
                                         const std::string& date3) {
    // Three dates of 8 bytes and two filler bytes give 26, with the second date at bytes 8 to 15.
    const std::string bytes = date1 + date2 + date3 + "XY";
    // A date of the wrong length would shift the ones after it. EXPECT is used because ASSERT
    // can't leave a function that returns a value.
    EXPECT_EQ(bytes.size(), 26u);
    return {bytes.begin(), bytes.end()};
}

TEST(IsExercisePresent, PresentExactlyWhenSecondDateIsARealDate) {
    // The rows vary the separators, use spaces in place of digits, and try days and months out of
    // range. Year 00 must count as 2000 for 29 February to be real, while 29 is no leap year in
    // either century.
    struct Case { std::string date2; bool present; };
    const Case cases[] = {
        {"31-12-98", true},  {"31/12/98", true},  {"31 12 98", true},  {"01.01.29", true},
        {"31/02/98", false}, {"30/04/98", true},  {"31/04/98", false},
        {"29/02/00", true},   // 2000 is a leap year (and 1900 was not)
        {"29/02/99", false}, {"29/02/96", true},  {"29/02/29", false},
        {" 1/ 1/98", true},  {"1 /1 /9 ", true},  {"01/01/ 0", true},
        {"        ", false}, {"1a/01/98", false}, {"31/13/98", false}, {"01/00/98", false},
        {"00/01/98", false}, {"01/01/  ", false}, {"  /01/98", false}, {"+1/01/98", false},
        {"0x/01/98", false}, {std::string("01/01/9\0", 8), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("date2 '" + c.date2 + "'");
        // The first and third dates stay valid throughout, so the outcome can come from the second
        // date alone.
        const auto record = ExerciseRecord("01.01.98", c.date2, "31.12.98");
        EXPECT_EQ(du::IsExercisePresent(record), c.present);
    }
}

// The reverse of the table above: bad dates around a good second one, then good dates around a
// blank one.
TEST(IsExercisePresent, OnlyTheSecondDateDecides) {
    EXPECT_TRUE(du::IsExercisePresent(ExerciseRecord("        ", "15/06/05", "xxxxxxxx")));
    EXPECT_FALSE(du::IsExercisePresent(ExerciseRecord("01/01/98", "        ", "31/12/98")));
}

TEST(IsExercisePresent, ZeroOrShortRecordsAreAbsent) {
    const std::vector<std::uint8_t> zeros(26, 0);
    EXPECT_FALSE(du::IsExercisePresent(zeros));

    // Sixteen bytes hold just the first two dates, the shortest record that can be present. At 15
    // the second date loses its last digit and the record counts as absent, as does an empty one.
    const std::string sixteen = "01/01/9815/06/05";
    const std::vector<std::uint8_t> just_date2(sixteen.begin(), sixteen.end());
    EXPECT_TRUE(du::IsExercisePresent(just_date2));
    EXPECT_FALSE(du::IsExercisePresent(std::span(just_date2).first(15)));
    EXPECT_FALSE(du::IsExercisePresent({}));
}

}  // namespace
