// The reader of command lines and the writer of usage texts that every program's table of
// options drives (base/option_table.h, base/option_usage.h): a small table of its own, read
// with options in front of the operands and with options anywhere.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/option_table.h"
#include "base/option_usage.h"

namespace du::test {
namespace {

struct TableTarget {
  std::vector<std::string> applied;  // "name=value", in the order the options were applied
};

constexpr std::array<const char*, 6> kTableNames{"--out", "--level", "--raw", "--json", "--help", "--check"};

// Records each option as the reader applies it; --level refuses what is not a digit.
template <std::size_t kIndex>
void RecordApplied(TableTarget& target, const std::string& value) {
  if (kIndex == 1 && (value.size() != 1 || value[0] < '0' || value[0] > '9')) {
    throw UsageError("--level wants a digit, not '" + value + "'");
  }
  target.applied.push_back(std::string(kTableNames[kIndex]) + "=" + value);
}

using TableOption = Option<TableTarget>;
constexpr std::array kTestTable{
    TableOption{{"--out", "-o", "DIR", "write into DIR"}, RecordApplied<0>},
    TableOption{{"--level", "", "N", "the level, a digit"}, RecordApplied<1>},
    TableOption{{"--raw", "", "", "keep every byte"}, RecordApplied<2>},
    TableOption{{"--json", "", "", "one JSON document", false, "--check", "", "--json goes with --check"},
                RecordApplied<3>},
    TableOption{{"--help", "-h", "", "show this text", true}, RecordApplied<4>},
    TableOption{{"--check", "", "", "change nothing", false, "", "--out", "--check writes nothing: no --out"},
                RecordApplied<5>},
};

ReadOptions ReadTestWords(const std::vector<std::string>& arguments, OptionRules rules, TableTarget& target) {
  ReadOptions read = ReadCommandLine(kTestTable, rules, arguments, target);
  if (!read.ended) CheckOptionRelations(SpecsOf(kTestTable), read);
  return read;
}

std::string JoinedWords(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

TEST(OptionTable, ReadsEachSpellingOfAnOptionAndKeepsTheOperands) {
  struct Case {
    OptionRules rules;
    std::vector<std::string> arguments;
    std::string applied;   // the options applied, in order
    std::string operands;
    bool endOfOptions = false;
  };
  constexpr OptionRules kFront{OptionPlacement::kBeforeOperands, RepeatedValue::kRefused};
  constexpr OptionRules kAnywhere{OptionPlacement::kAnywhere, RepeatedValue::kRefused};
  constexpr OptionRules kLastCounts{OptionPlacement::kAnywhere, RepeatedValue::kLastCounts};
  const std::vector<Case> cases = {
      {kFront, {"--out=d", "--level", "3", "--raw", "--raw", "a", "b"}, "--out=d --level=3 --raw= --raw=", "a b"},
      {kFront, {"-o", "-d", "a"}, "--out=-d", "a"},  // a value may look like an option
      {kFront, {"-o=x=y"}, "--out=x=y", ""},
      {kFront, {"a", "--raw"}, "", "a --raw"},       // in front only: the first operand ends them
      {kFront, {"-", "--raw"}, "", "- --raw"},       // a lone "-" is an operand
      {kFront, {"--raw", "--", "--level", "a"}, "--raw=", "--level a", true},
      {kAnywhere, {"a", "--raw", "b", "--level", "4"}, "--raw= --level=4", "a b"},
      {kAnywhere, {"a", "--", "--raw", "-"}, "", "a --raw -", true},
      // Where the last value counts, each one is applied in turn.
      {kLastCounts, {"--level", "1", "a", "--level=2", "-o", "d", "--out", "e"}, "--level=1 --level=2 --out=d --out=e", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinedWords(c.arguments));
    TableTarget target;
    const ReadOptions read = ReadTestWords(c.arguments, c.rules, target);
    EXPECT_EQ(JoinedWords(target.applied), c.applied);
    EXPECT_EQ(JoinedWords(read.operands), c.operands);
    EXPECT_EQ(read.endOfOptions, c.endOfOptions);
    EXPECT_FALSE(read.ended);
  }
}

TEST(OptionTable, AnOptionThatEndsParsingIsTheLastOneRead) {
  for (const OptionPlacement placement : {OptionPlacement::kBeforeOperands, OptionPlacement::kAnywhere}) {
    const OptionRules rules{placement, RepeatedValue::kRefused};
    TableTarget target;
    // What follows it is neither read nor checked; what comes before it is.
    const ReadOptions read = ReadTestWords({"--raw", "-h", "--bogus", "--json", "a"}, rules, target);
    EXPECT_TRUE(read.ended);
    EXPECT_EQ(JoinedWords(target.applied), "--raw= --help=");
    EXPECT_TRUE(read.operands.empty());
    EXPECT_THROW(ReadTestWords({"--level", "x", "--help"}, rules, target), UsageError);
  }
}

TEST(OptionTable, WordsItCannotReadAreUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--bogus", "a"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus=1'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--raw=yes"}, "--raw takes no value"},
      {{"--raw="}, "--raw takes no value"},
      {{"a", "--level"}, "--level wants a value"},
      {{"-o"}, "-o wants a value"},
      {{"--out", "d", "-o", "e"}, "-o is given twice"},
      {{"--out="}, "--out wants a value that is not empty"},
      {{"--level", ""}, "--level wants a value that is not empty"},
      {{"--level", "x"}, "--level wants a digit, not 'x'"},
      {{"--json", "a"}, "--json goes with --check"},
      {{"--check", "--out", "d"}, "--check writes nothing: no --out"},
      // The first broken relation in the table's order.
      {{"--json", "--out", "d", "--check"}, "--check writes nothing: no --out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinedWords(c.arguments));
    TableTarget target;
    try {
      ReadTestWords(c.arguments, {OptionPlacement::kAnywhere, RepeatedValue::kRefused}, target);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(OptionTable, TheUsageListsEveryOptionBesideItsHelp) {
  const std::string usage = OptionUsage(
      "usage: tool [--out DIR] FILE\n"
      "       tool --help\n"
      "  A first paragraph that is long enough to be wrapped at eighty columns, word by word,\n"
      "  and no further.\n"
      "\n"
      "  A second one.\n",
      SpecsOf(kTestTable), "Exit status: 0 when all went well, 1 otherwise.\n");
  EXPECT_EQ(usage,
            "usage: tool [--out DIR] FILE\n"
            "       tool --help\n"
            "  A first paragraph that is long enough to be wrapped at eighty columns, word by\n"
            "  word, and no further.\n"
            "  A second one.\n"
            "  -o, --out DIR     write into DIR\n"
            "  --level N         the level, a digit\n"
            "  --raw             keep every byte\n"
            "  --json            one JSON document\n"
            "  -h, --help        show this text\n"
            "  --check           change nothing\n"
            "Exit status: 0 when all went well, 1 otherwise.\n");
  // A column wider than 16 characters has its help on the next line; a long help is wrapped
  // under itself.
  constexpr std::array<OptionSpec, 1> wide{OptionSpec{
      "--trade-dossiers", "", "N",
      "a help long enough to be wrapped, that goes on and on past the eightieth column of the line"}};
  EXPECT_EQ(OptionUsage("usage: tool\n", wide, ""),
            "usage: tool\n"
            "  --trade-dossiers N\n"
            "                    a help long enough to be wrapped, that goes on and on past\n"
            "                    the eightieth column of the line\n");
}

}  // namespace
}  // namespace du::test
