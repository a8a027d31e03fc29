// The messages a person reads (usage, outcomes, errors of the command line), in the user's
// language: English as written here, French when the locale asks for it and the catalogue
// was built. The progress window's label is not one of them: it is the system's own text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace du {

inline constexpr const char* kMessageDomain = "dossier-update";

// Takes the message language from the environment (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) and
// finds the catalogues beside the executable: `program` is argv[0]. Only the categories of
// messages and characters are set; numbers, dates and record bytes stay locale-free. On
// Windows, where none of those variables is set, the user's interface language decides, and
// the catalogue is read by the program itself (base/message_catalogue).
void InitMessages(const char* program);

// The message in the user's language (its English text when there is no translation).
const char* Tr(const char* message);
// The singular or the plural form for `count`, in the user's language.
const char* TrPlural(const char* singular, const char* plural, unsigned long count);
// Marks a text that is stored (in a table) and translated with Tr where it is shown, so that
// the template of the messages (xgettext) holds it too.
constexpr const char* TrLater(const char* message) { return message; }

// `pattern` with "{1}", "{2}", ... replaced by the values, in order. A translated pattern is
// never used as a printf format.
std::string Substitute(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace du
