// The reader of compiled message catalogues that Windows uses in place of gettext: lookups and
// plural forms in the build's own French catalogue, in either byte order; any damage leaves
// the catalogue unused; the plural rules of the headers; the languages the variables ask for.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/message_catalogue.h"
#include "base/message_languages.h"
#include "base/plural_expression.h"
#include "tests/test_support.h"

namespace du::test {
namespace {

std::uint32_t CatalogueWord(const std::string& bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return word;
}

void PutCatalogueWord(std::string& bytes, std::size_t at, std::uint32_t word) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

// A little-endian catalogue of `entries` (originals in order, as std::map keeps them), laid
// out as msgfmt lays it out, without the optional hash table.
std::string BuildCatalogue(const std::map<std::string, std::string>& entries) {
  const auto count = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * count;
  std::string bytes(translations + 8 * count, '\0');
  PutCatalogueWord(bytes, 0, 0x950412de);
  PutCatalogueWord(bytes, 8, count);
  PutCatalogueWord(bytes, 12, originals);
  PutCatalogueWord(bytes, 16, translations);
  std::uint32_t index = 0;
  for (const auto& [original, translation] : entries) {
    for (const auto& [table, text] : {std::pair{originals, &original}, std::pair{translations, &translation}}) {
      PutCatalogueWord(bytes, table + 8 * index, static_cast<std::uint32_t>(text->size()));
      PutCatalogueWord(bytes, table + 8 * index + 4, static_cast<std::uint32_t>(bytes.size()));
      bytes += *text;
      bytes += '\0';
    }
    ++index;
  }
  return bytes;
}

#ifdef DU_TEST_FRENCH
std::string FrenchCatalogueBytes() {
  std::ifstream stream(DU_FRENCH_CATALOGUE, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// The same catalogue written big-endian: the header's seven words and both tables swapped.
std::string BigEndianCatalogue(std::string bytes) {
  const std::uint32_t count = CatalogueWord(bytes, 8);
  std::vector<std::size_t> words;
  for (std::size_t at = 0; at < 28; at += 4) words.push_back(at);
  for (const std::uint32_t table : {CatalogueWord(bytes, 12), CatalogueWord(bytes, 16)}) {
    for (std::uint32_t i = 0; i < 2 * count; ++i) words.push_back(table + 4 * std::size_t{i});
  }
  for (const std::size_t at : words) std::swap(bytes[at], bytes[at + 3]), std::swap(bytes[at + 1], bytes[at + 2]);
  return bytes;
}

TEST(MessageCatalogue, FindsTheFrenchOfTheBuildsCatalogueInEitherByteOrder) {
  const std::string little = FrenchCatalogueBytes();
  ASSERT_GT(little.size(), 1000u);
  for (const std::string& bytes : {little, BigEndianCatalogue(little)}) {
    const std::optional<MessageCatalogue> catalogue = MessageCatalogue::Parse(bytes);
    ASSERT_TRUE(catalogue.has_value());
    EXPECT_STREQ(catalogue->Find("{1}: no header found, created a new dossier at version {2}"),
                 "{1} : aucun en-t\xC3\xAAte trouv\xC3\xA9, nouveau dossier cr\xC3\xA9\xC3\xA9 en version {2}");
    EXPECT_STREQ(catalogue->Find("{1}.{2}"), "{1},{2}");
    EXPECT_STREQ(catalogue->Find("--jobs wants a whole number from 1 to {1}, not '{2}'"),
                 "--jobs attend un nombre entier de 1 \xC3\xA0 {1}, pas \xC2\xAB {2} \xC2\xBB");
    EXPECT_EQ(catalogue->Find("a message nobody wrote"), nullptr);
    EXPECT_EQ(catalogue->Find("{1}: no header found"), nullptr);  // a prefix of an original
    EXPECT_EQ(catalogue->Find(""), nullptr);                       // the header is no message
    // French uses the singular for 0 and 1.
    EXPECT_STREQ(catalogue->FindPlural("{1} file converted", 0), "{1} fichier converti");
    EXPECT_STREQ(catalogue->FindPlural("{1} file converted", 1), "{1} fichier converti");
    EXPECT_STREQ(catalogue->FindPlural("{1} file converted", 2), "{1} fichiers convertis");
    EXPECT_STREQ(catalogue->FindPlural("{1} removed", 1000000), "{1} supprim\xC3\xA9s");
    EXPECT_EQ(catalogue->FindPlural("{1} files converted", 2), nullptr);  // the plural is no key
  }
}

TEST(MessageCatalogue, ReadsTheFileAndNothingThatIsNotOne) {
  const std::optional<MessageCatalogue> read = ReadMessageCatalogue(DU_FRENCH_CATALOGUE);
  ASSERT_TRUE(read.has_value());
  EXPECT_STREQ(read->Find("{1}.{2}"), "{1},{2}");
  const TempFolder folder;
  EXPECT_FALSE(ReadMessageCatalogue(NativePath(folder.Path()) / "missing.mo").has_value());
  EXPECT_FALSE(ReadMessageCatalogue(NativePath(folder.Path())).has_value());
}

// Every cut and every damage to the tables leaves the catalogue unused, never read out of
// its bytes.
TEST(MessageCatalogue, ADamagedCatalogueIsNotUsed) {
  const std::string good = FrenchCatalogueBytes();
  ASSERT_TRUE(MessageCatalogue::Parse(good).has_value());
  const std::uint32_t count = CatalogueWord(good, 8);
  const std::uint32_t originals = CatalogueWord(good, 12);
  const std::uint32_t translations = CatalogueWord(good, 16);
  ASSERT_GT(count, 10u);
  const auto put = [](std::size_t at, std::uint32_t value) {
    return [at, value](std::string& bytes) { PutCatalogueWord(bytes, at, value); };
  };
  const auto entryOf = [&](std::uint32_t table, std::uint32_t index) { return std::size_t{table} + 8 * index; };
  const std::vector<std::pair<const char*, std::function<void(std::string&)>>> damages = {
      {"magic", put(0, 0x950412df)},
      {"major revision", put(4, 0x00010000)},
      {"count beyond the file", put(8, 0xFFFFFFFF)},
      {"originals' table beyond the file", put(12, static_cast<std::uint32_t>(good.size()))},
      {"translations' table beyond the file", put(16, 0xFFFFFFF0)},
      {"original's offset beyond the file", put(entryOf(originals, 5) + 4, static_cast<std::uint32_t>(good.size()))},
      {"translation's length wrapping past the end", put(entryOf(translations, 5), 0xFFFFFFFF)},
      {"original without its final NUL", put(entryOf(originals, 5), CatalogueWord(good, entryOf(originals, 5)) - 1)},
      {"last translation without its final NUL",
       put(entryOf(translations, count - 1), CatalogueWord(good, entryOf(translations, count - 1)) + 1)},
      // Entry 7 names entry 9's original, well-formed but out of order.
      {"originals out of order", [&](std::string& bytes) {
         bytes.replace(entryOf(originals, 7), 8, good.substr(entryOf(originals, 9), 8));
       }},
  };
  for (const auto& [what, damage] : damages) {
    std::string bytes = good;
    damage(bytes);
    EXPECT_FALSE(MessageCatalogue::Parse(bytes).has_value()) << what;
  }
  for (const std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{27}, std::size_t{28},
                                 std::size_t{originals} + 8 * count, good.size() / 2, good.size() - 1}) {
    EXPECT_FALSE(MessageCatalogue::Parse(good.substr(0, size)).has_value()) << "cut to " << size << " bytes";
  }
}
#endif

// The header's plural rule picks among any number of forms; a rule that is missing or not
// one falls back to English's; a form the translation lacks is no translation.
TEST(MessageCatalogue, PicksTheFormTheHeadersRuleGives) {
  const std::string plural = std::string("{1} file") + '\0' + "{1} files";
  const auto catalogueWith = [&](const std::string& header) {
    return MessageCatalogue::Parse(BuildCatalogue({{"", header}, {plural, std::string("one") + '\0' + "few" + '\0' + "many"}}));
  };
  const std::string content = "Content-Type: text/plain; charset=UTF-8\n";
  const std::optional<MessageCatalogue> three = catalogueWith(
      content + "Plural-Forms: nplurals=3; plural=n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2;\n");
  ASSERT_TRUE(three.has_value());
  const std::vector<std::pair<std::uint64_t, const char*>> forms = {
      {1, "one"}, {2, "few"}, {4, "few"}, {5, "many"}, {12, "many"}, {22, "few"}, {0, "many"}};
  for (const auto& [count, form] : forms) EXPECT_STREQ(three->FindPlural("{1} file", count), form) << count;
  EXPECT_STREQ(three->Find("{1} file"), "one");

  struct Header {
    std::string text;
    const char* formForOne;
    const char* formForTwo;
  };
  const std::vector<Header> headers = {
      {content, "one", "few"},                                                  // no rule: English's
      {content + "Plural-Forms: nplurals=2; plural=n >;\n", "one", "few"},       // not a rule
      {content + "Plural-Forms: nplurals=x; plural=n > 1;\n", "one", "few"},     // not a count
      {content + "Plural-Forms: nplurals=1; plural=n;\n", "one", "one"},         // beyond the forms: the first
      {content + "Plural-Forms: nplurals=5; plural=n == 1 ? 4 : 1;\n", nullptr, "few"},  // a form it lacks
  };
  for (const Header& header : headers) {
    const std::optional<MessageCatalogue> catalogue = catalogueWith(header.text);
    ASSERT_TRUE(catalogue.has_value()) << header.text;
    EXPECT_STREQ(catalogue->FindPlural("{1} file", 1), header.formForOne) << header.text;  // null: no form
    EXPECT_STREQ(catalogue->FindPlural("{1} file", 2), header.formForTwo) << header.text;
  }
  // Texts in another character set would reach the terminal as they are: not used.
  EXPECT_FALSE(catalogueWith("Content-Type: text/plain; charset=ISO-8859-1\n").has_value());
  EXPECT_TRUE(catalogueWith("Content-Type: text/plain; charset=utf-8\n").has_value());
}

TEST(PluralExpression, EvaluatesCsGrammar) {
  struct Case {
    const char* expression;
    std::uint64_t n;
    std::uint64_t value;
  };
  const std::vector<Case> cases = {
      {"(n > 1)", 0, 0}, {"(n > 1)", 1, 0}, {"(n > 1)", 2, 1}, {"n != 1", 0, 1}, {"n != 1", 1, 0},
      {"1 + 2 * 3", 0, 7}, {"(1 + 2) * 3", 0, 9}, {"10 - 4 - 3", 0, 3}, {"100 / 10 / 5", 0, 2}, {"17 % 5 * 2", 0, 4},
      {"n < 2 == 1", 1, 1}, {"n < 2 == 1", 3, 0}, {"n <= 2", 2, 1}, {"n >= 3", 2, 0}, {"2 > n", 1, 1},
      {"!n", 0, 1}, {"!n", 5, 0}, {"!!n", 5, 1}, {"!n == 0", 5, 1}, {"n != 2 && n != 3", 3, 0},
      {"0 || n", 4, 1}, {"n && 0", 4, 0}, {"1 || 2 && 0", 0, 1},
      // Right-associative choices, and a choice inside a choice's first branch.
      {"n==1 ? 0 : n==2 ? 1 : 2", 1, 0}, {"n==1 ? 0 : n==2 ? 1 : 2", 2, 1}, {"n==1 ? 0 : n==2 ? 1 : 2", 9, 2},
      {"n ? n > 5 ? 2 : 1 : 0", 7, 2}, {"n ? n > 5 ? 2 : 1 : 0", 3, 1}, {"n ? n > 5 ? 2 : 1 : 0", 0, 0},
      // Unsigned arithmetic; a division by zero gives 0 instead of stopping the program.
      {"n - 1 > 5", 0, 1}, {"n / 0", 7, 0}, {"n % 0", 7, 0}, {"n == 0 || 10 / n > 1", 0, 1},
      {"18446744073709551615 + n", 1, 0}, {" \tn\n*2 ", 21, 42},
  };
  for (const Case& c : cases) {
    const std::optional<PluralExpression> expression = PluralExpression::Parse(c.expression);
    ASSERT_TRUE(expression.has_value()) << c.expression;
    EXPECT_EQ(expression->Evaluate(c.n), c.value) << c.expression << " for n = " << c.n;
  }
}

TEST(PluralExpression, RefusesWhatIsNotAnExpression) {
  std::vector<std::string> texts = {"", " ", "n +", "(n", "n)", "()", "n ? 1", "n ? 1 :", "x", "N", "n | 1", "n & 1",
                                    "n = 1", "!= n", "n 1", "n == == 1", "18446744073709551616", "-1", "n;"};
  // Nesting deeper than any language's rule, however it nests.
  texts.push_back(std::string(100, '(') + "n" + std::string(100, ')'));
  texts.push_back(std::string(100, '!') + "n");
  std::string chain = "n";
  for (int i = 0; i < 10000; ++i) chain += "+n";
  texts.push_back(chain);
  for (const std::string& text : texts) EXPECT_FALSE(PluralExpression::Parse(text).has_value()) << text;
  EXPECT_TRUE(PluralExpression::Parse(std::string(20, '(') + "n" + std::string(20, ')')).has_value());
}

TEST(MessageLanguages, FollowsTheVariablesAsGettextReadsThem) {
  using Languages = std::optional<std::vector<std::string>>;
  struct Case {
    MessageVariables variables;
    Languages languages;
  };
  const std::vector<std::string> french = {"fr"};
  const std::vector<std::string> english;
  const std::vector<Case> cases = {
      {{}, std::nullopt},                                                       // the system decides
      {{"fr", "", "", ""}, french},
      {{"", "", "", "fr_FR.UTF-8"}, std::vector<std::string>{"fr_FR", "fr"}},
      {{"", "fr_BE.UTF-8@euro", "de_DE", "en_GB"}, std::vector<std::string>{"fr_BE", "fr"}},  // LC_ALL first
      {{"", "", "fr_CA", "de_DE"}, std::vector<std::string>{"fr_CA", "fr"}},                // then LC_MESSAGES
      {{"fr", "C.UTF-8", "", ""}, french},                                      // LANGUAGE over a "C." locale
      {{"fr", "C", "", ""}, english},                                           // but not over "C" itself
      {{"fr", "", "", "POSIX"}, english},
      {{"", "C.UTF-8", "", "fr_FR"}, english},
      {{"de:fr_CH:fr", "", "", ""}, std::vector<std::string>{"de", "fr_CH", "fr"}},
      {{"de:C:fr", "", "", ""}, std::vector<std::string>{"de"}},                // "C" ends the list
      {{"::fr", "", "", ""}, french},
      // Names that are not a language's never reach a folder name.
      {{"../../x:fr", "", "", ""}, french},
      {{"f:fr\\x:fr_:fr_F/R:fr", "", "", ""}, french},
      {{"", "", "", "/etc/fr"}, english},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageLanguages(c.variables), c.languages)
        << "LANGUAGE=" << c.variables.language << " LC_ALL=" << c.variables.all
        << " LC_MESSAGES=" << c.variables.messages << " LANG=" << c.variables.lang;
  }
}

}  // namespace
}  // namespace du::test
