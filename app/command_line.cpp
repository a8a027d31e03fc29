#include "app/command_line.h"

#include "app/messages.h"
#include "app/program_options.h"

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

DossierLocation ParseCommandLine(std::string_view text) {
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
  return LocateDossier(std::string(code), std::string(text.substr(codeEnd + 1)));
}

DossierLocation LocateDossier(std::string code, std::string baseFolder) {
  DossierLocation location;
  location.code = std::move(code);
  location.baseFolder = std::move(baseFolder);
  if (!location.baseFolder.empty() && location.baseFolder.back() != '/') location.baseFolder += '/';
  location.folder = location.baseFolder + "S-VRN." + location.code + "/";
  return location;
}

}  // namespace du
