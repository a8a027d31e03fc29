// A program's options as one table: how each is spelt, whether it takes a value, what it
// goes with and its lines of the usage text (base/option_usage.h writes them). Every program
// reads its command line with the same reader, by the same rules and in the same words:
//   - an option is a word of two characters or more that starts with '-': `--name`,
//     `--name=value` or `--name value`, `-n value` (a lone "-" is no option);
//   - "--" ends the options: every word after it is an operand, even one named like an option;
//   - a flag may come twice; an option with a value is refused the second time, or takes
//     the last value given, as the program chooses; a value is never empty;
//   - an option that ends parsing (-h, --version) is acted on as soon as it is read, with
//     nothing after it read or checked.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace du {

// One option, as a table declares it. The texts of the usage and the conflict's message are
// English, marked with TrLater, and translated when they are shown.
struct OptionSpec {
  std::string_view name;       // "--all"
  std::string_view shortName;  // "-h"; "" when it has none
  std::string_view value;      // the value's name in the usage ("BASEFOLDER"); "" for a flag
  std::string_view help;       // its lines of the usage; each line after the first goes under the first
  bool endsParsing = false;    // -h, --version: nothing else is read or checked
  std::string_view needs = {};     // an option it goes with only
  std::string_view excludes = {};  // an option it never goes with
  std::string_view conflict = {};  // the message when either of these is broken
  bool valueOptional = false;      // before another option, or at the end, it is given no value ("")
};

// An option of a program whose options fill a `Target`: how it is declared, and what it sets.
template <typename Target>
struct Option {
  OptionSpec spec;
  // Sets the option in `target`; `value` is the option's value, never empty ("" for a flag, or
  // for an option whose value is optional and was not given).
  // Throws UsageError for a value it does not take.
  void (*apply)(Target& target, const std::string& value);
};

// The declarations of a table of options, in its order.
template <typename Target, std::size_t N>
constexpr std::array<OptionSpec, N> SpecsOf(const std::array<Option<Target>, N>& table) {
  std::array<OptionSpec, N> specs{};
  for (std::size_t i = 0; i < N; ++i) specs[i] = table[i].spec;
  return specs;
}

// Where a program's options may stand among its other words, the operands.
enum class OptionPlacement {
  kBeforeOperands,  // in front of them: the first word that is no option starts the operands
  kAnywhere,        // before, between or after them
};

// What an option with a value given a second time does.
enum class RepeatedValue {
  kRefused,     // it is a usage error
  kLastCounts,  // each value is applied in turn: the last one counts
};

// How a program reads its command line, beyond its table.
struct OptionRules {
  OptionPlacement placement = OptionPlacement::kBeforeOperands;
  RepeatedValue repeated = RepeatedValue::kRefused;
};

// What a command line holds once its options are read.
struct ReadOptions {
  std::vector<std::string> operands;  // the words that are no options, in their order
  bool endOfOptions = false;          // "--" was given: the operands after it may look like options
  bool ended = false;                 // an option that ends parsing was read: nothing after it was
  std::vector<bool> given;            // for each option of the table, whether it was given
};

// Reads `arguments` against `table`, calling `apply(index, value)` for each option given, in
// the order given ("" as the value of a flag). Throws UsageError for an unknown option, a flag
// given a value, a value missing or empty, and an option with a value given twice where the
// rules refuse it; and, from `apply`, for a value the option does not take.
ReadOptions ReadCommandLine(std::span<const OptionSpec> table, const OptionRules& rules,
                            const std::vector<std::string>& arguments,
                            const std::function<void(std::size_t option, const std::string& value)>& apply);

// The same for a table that says what each option sets in `target`.
template <typename Target, std::size_t N>
ReadOptions ReadCommandLine(const std::array<Option<Target>, N>& table, const OptionRules& rules,
                            const std::vector<std::string>& arguments, Target& target) {
  return ReadCommandLine(SpecsOf(table), rules, arguments,
                         [&](std::size_t option, const std::string& value) { table[option].apply(target, value); });
}

// Throws UsageError with the option's conflict message for the first option of the table (in
// its order) given without the option it needs or with the option it excludes.
void CheckOptionRelations(std::span<const OptionSpec> table, const ReadOptions& read);

// A text of a table (its help, a value's name, a conflict's message) in the user's language;
// "" stays "". The texts are string literals, so that the view's data is the whole text and
// ends with its zero byte, as the catalogue's look-up wants.
std::string OptionText(std::string_view text);

// The option of `table` that `word` names ("--name", "--name=value", "-n"), or nullptr.
const OptionSpec* FindOption(std::span<const OptionSpec> table, std::string_view word);

}  // namespace du
