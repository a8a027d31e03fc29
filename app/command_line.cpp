#include "app/command_line.h"

#include <algorithm>

namespace du {
namespace {

// The byte length of the UTF-8 character starting at `text[at]`; a byte that does not start a
// valid sequence counts as one character of its own.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// The byte offset of character `index` (from 0), or the text's size when it has fewer.
std::size_t OffsetOfCharacter(std::string_view text, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < index && at < text.size(); ++i) at += CharacterLength(text, at);
  return at;
}

}  // namespace

std::string JoinArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  return text;
}

DossierLocation ParseCommandLine(std::string_view text, char folderSeparator) {
  DossierLocation location;
  location.code = std::string(text.substr(0, OffsetOfCharacter(text, 3)));
  location.baseFolder = std::string(text.substr(OffsetOfCharacter(text, 4)));
  location.folder = location.baseFolder + "S-VRN." + location.code + folderSeparator;
  return location;
}

std::string_view TextAfterProgramName(std::string_view commandLine) {
  std::size_t at = 0;
  if (commandLine.starts_with('"')) {
    const std::size_t closing = commandLine.find('"', 1);
    at = closing == std::string_view::npos ? commandLine.size() : closing + 1;
  }
  at = std::min(commandLine.find_first_of(" \t", at), commandLine.size());
  at = std::min(commandLine.find_first_not_of(" \t", at), commandLine.size());
  return commandLine.substr(at);
}

RawCommandLine SplitRawCommandLine(std::string_view text) {
  RawCommandLine split;
  while (text.starts_with("--")) {
    const std::size_t end = std::min(text.find(' '), text.size());
    split.options.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(text.find_first_not_of(' ', end), text.size()));
  }
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  split.dossierText = std::string(text);
  return split;
}

}  // namespace du
