// Reading JSON that anyone may have written: strictly, every name keeping its bytes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/json_read.h"
#include "base/json_text.h"

namespace du {
namespace {

// The name mixes valid UTF-8 with a lone \x80, a quote, a backslash and control characters. The
// next test shows ReadJson refusing a raw \x80 inside a string, so JsonString has to write that
// byte in another form for it to come back.
TEST(JsonRead, ReadsWhatTheReportWritesAndGivesEveryByteBack) {
  const std::string name = std::string("S-VRN.\x80") + "\xC3\xA9\"\\\n\x01" + "\xF0\x9F\x98\x80";
  const JsonValue value = ReadJson("{\"a\": [1, -2.5e+3, true, false, null], \"name\": " + JsonString(name) +
                                   ", \"pair\": \"\\ud83d\\ude00\", \"e\": {}}");
  ASSERT_EQ(value.kind, JsonValue::Kind::kObject);
  EXPECT_EQ(value.Member("name")->text, name);
  // The two escapes are one surrogate pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0
  // 9F 98 80 in UTF-8.
  EXPECT_EQ(value.Member("pair")->text, "\xF0\x9F\x98\x80");
  const JsonValue& a = *value.Member("a");
  ASSERT_EQ(a.items.size(), 5U);
  // A number keeps its source text; a converted value would lose the spelling "-2.5e+3".
  EXPECT_EQ(a.items[1].text, "-2.5e+3");
  EXPECT_TRUE(a.items[2].boolean);
  EXPECT_EQ(a.items[4].kind, JsonValue::Kind::kNull);
  EXPECT_EQ(value.Member("missing"), nullptr);
}

TEST(JsonRead, RefusesAnythingThatIsNotStrictJson) {
  // The brackets balance, so depth is the one reason to refuse this text.
  const std::string tooDeep = std::string(40, '[') + std::string(40, ']');
  // More values than any report holds: each would take far more memory than its text.
  std::string tooMany = "[0";
  // With the leading 0 this makes 1,048,577 values in a flat, well-formed array.
  for (int i = 0; i < (1 << 20); ++i) tooMany += ",0";
  tooMany += "]";
  for (const std::string& text : {std::string(""), std::string("{"), std::string("{\"a\": 1,}"), std::string("[1 2]"),
                                  std::string("{\"a\": 1, \"a\": 2}"), std::string("\"\\x\""), std::string("\"\\ud800\""),
                                  std::string("\"\\udc00\""), std::string("\"a\nb\""), std::string("\"\x80\""),
                                  std::string("01"), std::string("1."), std::string("nul"), std::string("{} {}"),
                                  std::string("'a'"), tooDeep, tooMany}) {
    EXPECT_THROW(ReadJson(text), std::runtime_error) << text.substr(0, 80);
  }
}

}  // namespace
}  // namespace du
