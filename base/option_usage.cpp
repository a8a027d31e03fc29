#include "base/option_usage.h"

#include <algorithm>
#include <vector>

#include "base/utf8.h"

namespace du {
namespace {

constexpr std::size_t kWidth = 80;
// The width of the options' column, between its indent of 2 and the 2 spaces before the help.
constexpr std::size_t kColumn = 16;

// The number of characters of a UTF-8 text.
std::size_t Characters(std::string_view text) { return CountUtf8Characters(text); }

// `text`'s words in lines of at most `width` characters, each line after the first starting
// with `indent` (the first is where the caller's text stands); a longer word stands alone.
std::string Wrapped(std::string_view text, std::size_t width, std::size_t firstColumn, const std::string& indent) {
  std::string out;
  std::size_t column = firstColumn;
  bool lineEmpty = true;
  for (std::size_t at = 0; at < text.size();) {
    at = text.find_first_not_of(" \n", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end;
    if (!lineEmpty && column + 1 + Characters(word) > width) {
      out += "\n" + indent;
      column = Characters(indent);
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += Characters(word);
    lineEmpty = false;
  }
  return out;
}

// How an option is written in the usage's left column: "-h, --help", "--all BASEFOLDER".
std::string UsageColumn(const OptionSpec& option) {
  std::string column = option.shortName.empty() ? "" : std::string(option.shortName) + ", ";
  column += option.name;
  if (!option.value.empty()) {
    column += option.valueOptional ? " [" + OptionText(option.value) + "]" : " " + OptionText(option.value);
  }
  return column;
}

}  // namespace

std::string OptionUsage(std::string_view intro, std::span<const OptionSpec> table, std::string_view closing) {
  // The synopsis lines as they are; the description after them (its lines start with two
  // spaces, an empty line ends a paragraph) wrapped to the width.
  std::string text;
  std::vector<std::string> paragraphs(1);
  for (std::size_t at = 0; at < intro.size();) {
    const std::size_t end = std::min(intro.find('\n', at), intro.size());
    const std::string_view line = intro.substr(at, end - at);
    at = end + 1;
    if (line.empty()) {
      paragraphs.emplace_back();
    } else if (line.starts_with("  ") && !line.starts_with("       ")) {
      paragraphs.back() += std::string(line) + ' ';
    } else {
      text += std::string(line) + '\n';
    }
  }
  for (const std::string& paragraph : paragraphs) {
    if (paragraph.find_first_not_of(' ') != std::string::npos) text += "  " + Wrapped(paragraph, kWidth, 2, "  ") + '\n';
  }
  // Each option: its column, then its help wrapped beside it; a column too wide for that
  // has its help on the lines under it.
  const std::string indent(2 + kColumn + 2, ' ');
  for (const OptionSpec& option : table) {
    const std::string column = UsageColumn(option);
    text += "  " + column;
    if (Characters(column) <= kColumn) {
      text += std::string(kColumn - Characters(column) + 2, ' ');
    } else {
      text += '\n' + indent;
    }
    text += Wrapped(OptionText(option.help), kWidth, indent.size(), indent) + '\n';
  }
  if (!closing.empty()) text += Wrapped(closing, kWidth, 0, "") + '\n';
  return text;
}

}  // namespace du
