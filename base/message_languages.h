// Which languages the messages are asked in, read as gettext reads them from the variables of
// the environment, for the systems where the utility reads its catalogues itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace du {

// The values of the variables that choose the language of messages (empty when not set).
struct MessageVariables {
  std::string_view language;  // LANGUAGE: a list of languages separated by ':'
  std::string_view all;       // LC_ALL
  std::string_view messages;  // LC_MESSAGES
  std::string_view lang;      // LANG
};

// The languages whose catalogues to look for, in order: from LANGUAGE when it is set, else
// from the first of LC_ALL, LC_MESSAGES and LANG that is set; each as "ll_CC" then "ll"
// ("fr_BE.UTF-8@euro" gives "fr_BE", "fr"). Empty: English, when the locale is "C" or
// "POSIX" (which LANGUAGE does not override) or the list reaches "C" before any other
// language. Nothing: no variable is set, the system's own language decides. A name that is
// not a language's (anything but letters, a territory after '_', a codeset or modifier) is
// passed over: the names become folder names.
std::optional<std::vector<std::string>> MessageLanguages(const MessageVariables& variables);

}  // namespace du
