/*
 * Matches the words of a command line against a table of options and hands each value to a
 * callback as soon as it is read. An option's position in the table is the index used by the
 * callback and by the record of what was given. Relations between options are checked on the
 * finished record, since an option may need one that stands later on the line.
 */
#include "base/option_table.h"

#include <algorithm>

#include "base/errors.h"
#include "base/messages.h"

namespace du {
namespace {

// Whether `word` is written as an option: two characters or more, the first '-'.
bool LooksLikeOption(std::string_view word) { return word.size() >= 2 && word[0] == '-'; }

// Compares long names only, so `needs` and `excludes` must hold the long spelling; a name the
// table lacks counts as not given.
bool Given(std::span<const OptionSpec> table, const ReadOptions& read, std::string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return read.given[i];
  }
  return false;
}

}  // namespace

// A view left at its default has a null data pointer, so an empty text is answered here and does
// not reach Tr.
std::string OptionText(std::string_view text) { return text.empty() ? std::string() : Tr(text.data()); }

const OptionSpec* FindOption(std::span<const OptionSpec> table, std::string_view word) {
  const std::string_view name = word.substr(0, word.find('='));
  const auto found = std::find_if(table.begin(), table.end(), [&](const OptionSpec& option) {
    // An empty word gives an empty name: without the test on shortName it would match an option
    // that has no short one.
    return option.name == name || (!option.shortName.empty() && option.shortName == name);
  });
  return found == table.end() ? nullptr : &*found;
}

ReadOptions ReadCommandLine(std::span<const OptionSpec> table, const OptionRules& rules,
                            const std::vector<std::string>& arguments,
                            const std::function<void(std::size_t option, const std::string& value)>& apply) {
  ReadOptions read;
  read.given.assign(table.size(), false);
  auto next = arguments.begin();
  while (next != arguments.end()) {
    const std::string& word = *next;
    if (word == "--") {
      ++next;
      read.endOfOptions = true;
      break;
    }
    if (!LooksLikeOption(word)) {
      if (rules.placement == OptionPlacement::kBeforeOperands) break;
      read.operands.push_back(word);
      ++next;
      continue;
    }
    ++next;
    // `--name=value` or `--name value`
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const OptionSpec* option = FindOption(table, name);
    if (option == nullptr) throw UsageError(Substitute(Tr("unknown option '{1}'"), {word}));
    const auto index = static_cast<std::size_t>(option - table.data());
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) throw UsageError(Substitute(Tr("{1} takes no value"), {name}));
    } else {
      // Only a word the table knows leaves the value out: another word, even one that starts with
      // '-', is taken as the value.
      const bool omitted = option->valueOptional && equals == std::string::npos &&
                           (next == arguments.end() || FindOption(table, next->substr(0, next->find('='))) != nullptr);
      if (omitted) {
        value.clear();
      } else if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (next == arguments.end()) {
        throw UsageError(Substitute(Tr("{1} wants a value"), {name}));
      } else {
        value = *next++;
      }
      if (read.given[index] && rules.repeated == RepeatedValue::kRefused) throw UsageError(Substitute(Tr("{1} is given twice"), {name}));
      if (value.empty() && !omitted) throw UsageError(Substitute(Tr("{1} wants a value that is not empty"), {name}));
    }
    apply(index, value);
    // Returns before `given` is set, and the words left are not added to the operands.
    if (option->endsParsing) {
      read.ended = true;
      return read;
    }
    read.given[index] = true;
  }
  // Adds the words after "--", or those from the first operand on when options must stand in
  // front; otherwise `next` is at the end and nothing is added.
  read.operands.insert(read.operands.end(), next, arguments.end());
  return read;
}

void CheckOptionRelations(std::span<const OptionSpec> table, const ReadOptions& read) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const OptionSpec& option = table[i];
    if (!read.given[i]) continue;
    if ((!option.needs.empty() && !Given(table, read, option.needs)) ||
        (!option.excludes.empty() && Given(table, read, option.excludes))) {
      throw UsageError(OptionText(option.conflict));
    }
  }
}

}  // namespace du
