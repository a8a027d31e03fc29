/*
 * Turns the text of a plural rule into a tree by recursive descent, then computes the tree's value
 * for a count. The nodes lie in one vector and name their operands by index; a node is appended
 * after its operands, so the root comes last. Both the depth measure and the evaluation rely on
 * that order. Parsing refuses a tree that is too deep before an object exists, which is why the
 * evaluation recurses without a check of its own.
 */
#include "base/plural_expression.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace du {
namespace {

using Kind = PluralExpression::Kind;
using Node = PluralExpression::Node;
using Operator = PluralExpression::Operator;

// Deeper than any language's rule: a damaged header cannot make the parser or the evaluation
// recurse without end.
constexpr int kDeepest = 48;

// The binary operators by binding, loosest first; each level is left-associative.
struct Spelling {
  std::string_view text;
  Operator op;
};
constexpr std::array<Spelling, 2> kEquality = {{{"==", Operator::kEqual}, {"!=", Operator::kNotEqual}}};
// "<=" and ">=" before "<" and ">", so that the longer spelling is taken.
constexpr std::array<Spelling, 4> kComparison = {{{"<=", Operator::kLessOrEqual},
                                                  {">=", Operator::kGreaterOrEqual},
                                                  {"<", Operator::kLess},
                                                  {">", Operator::kGreater}}};
constexpr std::array<Spelling, 2> kAddition = {{{"+", Operator::kAdd}, {"-", Operator::kSubtract}}};
constexpr std::array<Spelling, 3> kMultiplication = {
    {{"*", Operator::kMultiply}, {"/", Operator::kDivide}, {"%", Operator::kRemainder}}};

// A recursive-descent parser; every function returns the index of the node it built, or
// nothing when the text is not an expression.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The whole text must be used up: "n > 1 )" builds a valid tree but is refused for the
  // parenthesis left over. The nodes are moved out, so a parser serves for one call.
  std::optional<std::vector<Node>> Whole() {
    const std::optional<std::uint32_t> root = Choice();
    SkipSpaces();
    if (!root || at_ != text_.size()) return std::nullopt;
    return std::move(nodes_);
  }

 private:
  // condition ? value : value, the right-hand side a choice again.
  std::optional<std::uint32_t> Choice() {
    // Counts nested choices, and so parentheses too. The early returns below leave the count
    // raised, which does no harm: a failure is passed up through every caller and ends the parse.
    if (++depth_ > kDeepest) return std::nullopt;
    std::optional<std::uint32_t> result = Or();
    if (result && Take("?")) {
      const std::optional<std::uint32_t> whenTrue = Choice();
      if (!whenTrue || !Take(":")) return std::nullopt;
      const std::optional<std::uint32_t> whenFalse = Choice();
      if (!whenFalse) return std::nullopt;
      // The operator is only a filler here, as in the other nodes that are not binary: the
      // evaluation reads it for kBinary alone.
      result = Add({Kind::kChoice, Operator::kOr, 0, {*result, *whenTrue, *whenFalse}});
    }
    --depth_;
    return result;
  }

  std::optional<std::uint32_t> Or() { return Level(&Parser::And, std::array<Spelling, 1>{{{"||", Operator::kOr}}}); }
  std::optional<std::uint32_t> And() {
    return Level(&Parser::Equality, std::array<Spelling, 1>{{{"&&", Operator::kAnd}}});
  }
  // Each level asks the next tighter one for its operands, which gives C's precedence: in "n % 10
  // == 1" the remainder is built first and becomes the left operand of "==".
  std::optional<std::uint32_t> Equality() { return Level(&Parser::Comparison, kEquality); }
  std::optional<std::uint32_t> Comparison() { return Level(&Parser::Addition, kComparison); }
  std::optional<std::uint32_t> Addition() { return Level(&Parser::Multiplication, kAddition); }
  std::optional<std::uint32_t> Multiplication() { return Level(&Parser::Unary, kMultiplication); }

  // operand (op operand)*, left-associative.
  template <std::size_t count>
  std::optional<std::uint32_t> Level(std::optional<std::uint32_t> (Parser::*operand)(),
                                     const std::array<Spelling, count>& operators) {
    std::optional<std::uint32_t> left = (this->*operand)();
    while (left) {
      const auto found = std::find_if(operators.begin(), operators.end(), [&](const Spelling& s) { return Peek(s.text); });
      if (found == operators.end()) break;
      Take(found->text);
      const std::optional<std::uint32_t> right = (this->*operand)();
      if (!right) return std::nullopt;
      // The tree so far becomes the left operand of the new node: "10 - 3 - 2" is built as (10 -
      // 3) - 2, which gives 5 and not 9.
      left = Add({Kind::kBinary, found->op, 0, {*left, *right, 0}});
    }
    return left;
  }

  // "!" followed by "=" is the operator "!=", which no operand starts with.
  std::optional<std::uint32_t> Unary() {
    if (Peek("!") && !Peek("!=")) {
      Take("!");
      // A run of "!" recurses without passing through Choice, so it has to count against the same
      // limit.
      if (++depth_ > kDeepest) return std::nullopt;
      const std::optional<std::uint32_t> operand = Unary();
      --depth_;
      if (!operand) return std::nullopt;
      return Add({Kind::kNot, Operator::kOr, 0, {*operand, 0, 0}});
    }
    return Primary();
  }

  std::optional<std::uint32_t> Primary() {
    SkipSpaces();
    if (Take("(")) {
      // Parentheses add no node, but the call to Choice counts them: with the outermost choice as
      // the first level, 47 nested pairs are accepted and a 48th is refused.
      const std::optional<std::uint32_t> inner = Choice();
      if (!inner || !Take(")")) return std::nullopt;
      return inner;
    }
    // Takes one character only: in "nn" the second is left over, and Whole refuses the text.
    if (Take("n")) return Add({Kind::kN, Operator::kOr, 0, {}});
    if (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      std::uint64_t value = 0;
      for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_) {
        const auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
        // Tests before multiplying, so that the value cannot wrap: after 1844674407370955161 a
        // digit 5 still fits and gives UINT64_MAX, while a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
      }
      return Add({Kind::kNumber, Operator::kOr, value, {}});
    }
    return std::nullopt;
  }

  void SkipSpaces() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) ++at_;
  }
  // Moves past the spaces even when the token does not match; the token itself is left for Take.
  bool Peek(std::string_view token) {
    SkipSpaces();
    return text_.substr(at_).starts_with(token);
  }
  bool Take(std::string_view token) {
    if (!Peek(token)) return false;
    at_ += token.size();
    return true;
  }
  // Callers keep the index rather than a pointer, as the vector may move its nodes when it grows.
  std::uint32_t Add(const Node& node) {
    nodes_.push_back(node);
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::vector<Node> nodes_;
};

// How deep the tree goes: left-associative chains ("n+n+n+...") nest without parentheses,
// and the evaluation recurses as deep. Operands are built before the node that uses them, so
// one pass in the order of the nodes measures every node.
int Depth(const std::vector<Node>& nodes) {
  // A leaf has depth 1. For "n + n + n" the nodes are n, n, +, n, + and their depths 1, 1, 2, 1,
  // 3.
  std::vector<int> depths(nodes.size(), 1);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    const int operands = node.kind == Kind::kNot      ? 1
                         : node.kind == Kind::kBinary ? 2
                         : node.kind == Kind::kChoice ? 3
                                                      : 0;
    // Operand slots a node does not use hold 0, which is also a valid index, so the kind decides
    // how many are read.
    for (int k = 0; k < operands; ++k) depths[i] = std::max(depths[i], depths[node.operands[k]] + 1);
  }
  return depths.back();
}

}  // namespace

std::optional<PluralExpression> PluralExpression::Parse(std::string_view text) {
  std::optional<std::vector<Node>> nodes = Parser(text).Whole();
  if (!nodes || nodes->empty()) return std::nullopt;
  // The parser's own count does not see chains: a sum of 48 terms has depth 48 and passes, one of
  // 49 is refused.
  if (Depth(*nodes) > kDeepest) return std::nullopt;
  return PluralExpression(std::move(*nodes));
}

// The text is fixed and parses, so the result can be dereferenced unchecked. The rule gives 0 for
// a count of 1, and 1 for 0 or 5.
PluralExpression PluralExpression::Default() { return *Parse("n != 1"); }

std::uint64_t PluralExpression::Evaluate(std::uint64_t n) const {
  return Evaluate(static_cast<std::uint32_t>(nodes_.size() - 1), n);
}

std::uint64_t PluralExpression::Evaluate(std::uint32_t node, std::uint64_t n) const {
  const Node& at = nodes_[node];
  switch (at.kind) {
    case Kind::kN:
      return n;
    case Kind::kNumber:
      return at.value;
    case Kind::kNot:
      return Evaluate(at.operands[0], n) == 0 ? 1 : 0;
    case Kind::kChoice:
      // Only the chosen branch is evaluated.
      return Evaluate(at.operands[0], n) != 0 ? Evaluate(at.operands[1], n) : Evaluate(at.operands[2], n);
    case Kind::kBinary:
      break;
  }
  const std::uint64_t left = Evaluate(at.operands[0], n);
  // || and && look at their right operand only when C would.
  if (at.op == Operator::kOr) return left != 0 || Evaluate(at.operands[1], n) != 0 ? 1 : 0;
  if (at.op == Operator::kAnd) return left != 0 && Evaluate(at.operands[1], n) != 0 ? 1 : 0;
  // Reached only by the operators that need both sides.
  const std::uint64_t right = Evaluate(at.operands[1], n);
  switch (at.op) {
    case Operator::kEqual: return left == right ? 1 : 0;
    case Operator::kNotEqual: return left != right ? 1 : 0;
    case Operator::kLess: return left < right ? 1 : 0;
    case Operator::kGreater: return left > right ? 1 : 0;
    case Operator::kLessOrEqual: return left <= right ? 1 : 0;
    case Operator::kGreaterOrEqual: return left >= right ? 1 : 0;
    case Operator::kAdd: return left + right;
    // Wraps below zero: for n = 0, "n - 1" is 18446744073709551615, so "n - 1 < 5" is false.
    case Operator::kSubtract: return left - right;
    case Operator::kMultiply: return left * right;
    // Dividing by zero is undefined in C++, so the divisor is tested first, here and for the
    // remainder.
    case Operator::kDivide: return right == 0 ? 0 : left / right;
    case Operator::kRemainder: return right == 0 ? 0 : left % right;
    // Both have returned above; they are named so that the switch covers the whole enumeration.
    case Operator::kOr:
    case Operator::kAnd: break;
  }
  return 0;
}

}  // namespace du
