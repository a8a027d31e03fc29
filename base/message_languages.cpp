/*
 * The first locale variable that is set can settle on English at once; otherwise it serves as the
 * list of languages when LANGUAGE is empty. Each name in the list is cut to its language and
 * territory, checked, and added with its shorter form.
 */
#include "base/message_languages.h"

#include <algorithm>

namespace du {
namespace {

// ASCII only, whatever the current C locale.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLetterOrDigit(char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

bool IsEnglishLocale(std::string_view name) { return name == "C" || name == "POSIX"; }

// "ll" or "ll_CC": two or three letters, then a territory of two or three letters or digits.
bool IsLanguageName(std::string_view name) {
  const std::string_view language = name.substr(0, name.find('_'));
  if (language.size() < 2 || language.size() > 3 || !std::all_of(language.begin(), language.end(), IsLetter)) {
    return false;
  }
  if (language.size() == name.size()) return true;
  const std::string_view territory = name.substr(language.size() + 1);
  // A bare "fr_" is refused here, its territory being empty.
  return territory.size() >= 2 && territory.size() <= 3 &&
         std::all_of(territory.begin(), territory.end(), IsLetterOrDigit);
}

}  // namespace

std::optional<std::vector<std::string>> MessageLanguages(const MessageVariables& variables) {
  std::string_view locale;
  for (const std::string_view value : {variables.all, variables.messages, variables.lang}) {
    if (!value.empty()) {
      locale = value;
      break;
    }
  }
  // Only the exact names match here. "C.UTF-8" lets LANGUAGE decide, and without it ends as "C" in
  // the loop.
  if (IsEnglishLocale(locale)) return std::vector<std::string>();
  std::string_view list = !variables.language.empty() ? variables.language : locale;
  if (list.empty()) return std::nullopt;
  std::vector<std::string> languages;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    std::string_view name = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    // The codeset and the modifier choose no other catalogue here: they are UTF-8 and none.
    name = name.substr(0, name.find_first_of(".@"));
    // Languages found before "C" are kept.
    if (IsEnglishLocale(name)) break;
    if (!IsLanguageName(name)) continue;
    // "pt_BR:pt_PT" gives "pt_BR", "pt", "pt_PT"; a name without a territory gives the same
    // candidate twice and is added once.
    for (const std::string_view candidate : {name, name.substr(0, name.find('_'))}) {
      if (std::find(languages.begin(), languages.end(), candidate) == languages.end()) {
        languages.emplace_back(candidate);
      }
    }
  }
  return languages;
}

}  // namespace du
