// The rule of a message catalogue that picks, for a count n, which plural form a language
// uses: an expression of C's grammar over n and whole numbers, as a catalogue's header writes
// it ("plural=(n > 1);"): ?: || && == != < > <= >= + - * / % ! and parentheses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace du {

class PluralExpression {
 public:
  // The expression `text` holds, nothing when it is not one (a damaged catalogue), or when it
  // nests deeper than any language's rule does.
  static std::optional<PluralExpression> Parse(std::string_view text);

  // The value for `n`, in unsigned arithmetic as C computes it; a division or remainder by
  // zero gives 0.
  std::uint64_t Evaluate(std::uint64_t n) const;

  // The rule of a catalogue that gives none: the singular for 1, the plural otherwise.
  static PluralExpression Default();

  enum class Kind : std::uint8_t { kN, kNumber, kNot, kBinary, kChoice };
  enum class Operator : std::uint8_t { kOr, kAnd, kEqual, kNotEqual, kLess, kGreater, kLessOrEqual, kGreaterOrEqual,
                                       kAdd, kSubtract, kMultiply, kDivide, kRemainder };
  struct Node {
    Kind kind = Kind::kN;
    Operator op = Operator::kOr;
    std::uint64_t value = 0;        // kNumber
    std::uint32_t operands[3] = {};  // indices in nodes_: kNot one, kBinary two, kChoice three
  };

 private:
  explicit PluralExpression(std::vector<Node> nodes) : nodes_(std::move(nodes)) {}
  std::uint64_t Evaluate(std::uint32_t node, std::uint64_t n) const;

  std::vector<Node> nodes_;  // the last one is the root
};

}  // namespace du
