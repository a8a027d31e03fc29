// Sizes as the check's text gives them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/size_text.h"

namespace du {
namespace {

TEST(SizeText, TakesTheLargestUnitThatKeepsOneOrMoreWithOneDecimal) {
  struct Case {
    std::uint64_t bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {1023, "1023 bytes"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1024 * 1024 - 1, "1.0 MiB"},  // rounds to the next unit, never "1024.0 KiB"
      {5 * 1024 * 1024 + 100 * 1024, "5.1 MiB"},
      {82858479616, "77.2 GiB"},
      {std::uint64_t{3} << 40, "3072.0 GiB"},  // the largest unit
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace du
