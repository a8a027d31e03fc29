#include "run/command_line.h"

#include <algorithm>

#include "base/messages.h"
#include "base/errors.h"
#include "base/utf8.h"

namespace du {
namespace {

// The byte offset of character `index` (from 0), or the text's size when it has fewer.
std::size_t OffsetOfCharacter(std::string_view text, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < index && at < text.size(); ++i) at += Utf8CharacterLength(text, at);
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
  const std::size_t codeEnd = OffsetOfCharacter(text, 3);
  const std::string_view code = text.substr(0, codeEnd);
  const bool threeCharacters = OffsetOfCharacter(code, 2) < code.size() && code.find(' ') == std::string_view::npos;
  if (!threeCharacters || (codeEnd < text.size() && text[codeEnd] != ' ')) {
    throw UsageError(Substitute(Tr("the dossier code must be exactly three characters, not '{1}'"),
                                {text.substr(0, text.find(' '))}));
  }
  if (codeEnd + 1 >= text.size()) {
    throw UsageError(Substitute(Tr("no base folder given after the dossier code '{1}'"), {code}));
  }
  return LocateDossier(std::string(code), std::string(text.substr(codeEnd + 1)), folderSeparator);
}

DossierLocation LocateDossier(std::string code, std::string baseFolder, char folderSeparator) {
  DossierLocation location;
  location.code = std::move(code);
  location.baseFolder = std::move(baseFolder);
  // "/" ends a folder everywhere; on Windows "\" does too.
  if (!location.baseFolder.empty() && location.baseFolder.back() != '/' && location.baseFolder.back() != folderSeparator) {
    location.baseFolder += folderSeparator;
  }
  location.folder = location.baseFolder + "S-VRN." + location.code + folderSeparator;
  return location;
}

std::string RawDossierText(std::string_view commandLine, std::size_t optionWords) {
  constexpr std::string_view kBlanks = " \t";
  std::size_t at = 0;
  // The program's name: quoted as a whole, or up to the first blank.
  if (commandLine.starts_with('"')) {
    const std::size_t closing = commandLine.find('"', 1);
    at = closing == std::string_view::npos ? commandLine.size() : closing + 1;
  }
  at = std::min(commandLine.find_first_of(kBlanks, at), commandLine.size());
  // Each option word, up to a blank outside double quotes.
  for (std::size_t word = 0; word < optionWords; ++word) {
    at = std::min(commandLine.find_first_not_of(kBlanks, at), commandLine.size());
    bool quoted = false;
    while (at < commandLine.size() && (quoted || kBlanks.find(commandLine[at]) == std::string_view::npos)) {
      if (commandLine[at] == '"') quoted = !quoted;
      ++at;
    }
  }
  const std::string_view tail = commandLine.substr(std::min(commandLine.find_first_not_of(kBlanks, at), commandLine.size()));
  // One pair of double quotes comes off: around all the rest, or else around the base folder
  // alone (what follows the dossier code and its space), as a person types it in a console.
  std::string text;
  const std::size_t space = tail.find(' ');
  if (tail.size() >= 2 && tail.front() == '"' && tail.back() == '"') {
    text = tail.substr(1, tail.size() - 2);
  } else if (space != std::string_view::npos && tail.size() >= space + 3 && tail[space + 1] == '"' && tail.back() == '"') {
    text = std::string(tail.substr(0, space + 1)) + std::string(tail.substr(space + 2, tail.size() - space - 3));
  } else {
    return std::string(tail);
  }
  // Shells that quote an argument double the backslashes before its closing quote
  // ("C:\Compta\\"): an even run of them at the end stands for half as many.
  const std::size_t backslashes = text.size() - (text.find_last_not_of('\\') + 1);
  if (backslashes >= 2 && backslashes % 2 == 0) text.resize(text.size() - backslashes / 2);
  return text;
}

}  // namespace du
