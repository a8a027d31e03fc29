#include "base/messages.h"

#include <clocale>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef DU_WITH_NLS
#include <libintl.h>
#endif
#ifdef _WIN32
#include <windows.h>

#include <optional>
#include <string>

#include "base/message_catalogue.h"
#include "base/message_languages.h"
#include "base/windows_text.h"
#endif

namespace du {
namespace {

#ifdef DU_WITH_NLS
// Where the catalogues are: "../share/locale" beside an installed executable, or
// "share/locale" beside one in its build folder; the folder fixed at build time otherwise.
std::string CatalogueFolder(const char* program) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = !error ? self.parent_path() : std::filesystem::path(program ? program : "").parent_path();
  for (const std::filesystem::path& candidate : {folder / "../share/locale", folder / "share/locale"}) {
    if (std::filesystem::exists(candidate / "fr/LC_MESSAGES" / (std::string(kMessageDomain) + ".mo"), error)) {
      return candidate.lexically_normal().string();
    }
  }
  return DU_LOCALE_FOLDER;
}
#endif

#ifdef _WIN32
// Windows has no gettext: the utility reads the catalogue of the user's language itself.

// The value of an environment variable, read wide as Windows keeps it; empty when not set.
std::string EnvironmentValue(const wchar_t* name) {
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      return Utf8Text(value);
    }
    value.resize(length);  // the size it needs, its final NUL included
  }
}

// The folder of the running executable, from its wide name; empty when the system does not
// tell it.
std::filesystem::path ExecutableFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    // Cut short: the longest name Windows has is 32767 characters.
    if (name.size() > 32768) return {};
    name.resize(name.size() * 2);
  }
}

// The languages asked for: from the variables gettext reads, else French when the user's
// interface is in French (a catalogue exists for no other language).
std::vector<std::string> UserLanguages() {
  const std::string language = EnvironmentValue(L"LANGUAGE");
  const std::string all = EnvironmentValue(L"LC_ALL");
  const std::string messages = EnvironmentValue(L"LC_MESSAGES");
  const std::string lang = EnvironmentValue(L"LANG");
  if (std::optional<std::vector<std::string>> chosen = MessageLanguages({language, all, messages, lang})) {
    return std::move(*chosen);
  }
  if (PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_FRENCH) return {"fr"};
  return {};
}

// The first catalogue found for the user's languages, in share/locale/<language>/LC_MESSAGES/
// beside the executable (where the build folder and the ZIP have it).
std::optional<MessageCatalogue> UserCatalogue() {
  const std::filesystem::path folder = ExecutableFolder();
  if (folder.empty()) return std::nullopt;
  for (const std::string& language : UserLanguages()) {
    // The language's name is letters, digits and '_' only (MessageLanguages passes nothing
    // else), widened character by character: it names exactly that folder.
    const std::wstring wideLanguage(language.begin(), language.end());
    std::wstring domain;
    for (const char* c = kMessageDomain; *c != '\0'; ++c) domain += static_cast<wchar_t>(*c);
    std::optional<MessageCatalogue> catalogue =
        ReadMessageCatalogue(folder / L"share" / L"locale" / wideLanguage / L"LC_MESSAGES" / (domain + L".mo"));
    if (catalogue) return catalogue;
  }
  return std::nullopt;
}

// The catalogue of the process, read once, by InitMessages: a message asked for before it
// (`load` false) fixes English for the whole run, as on a system whose locale was not set.
const MessageCatalogue* Catalogue(bool load) {
  static const std::optional<MessageCatalogue> catalogue = load ? UserCatalogue() : std::nullopt;
  return catalogue ? &*catalogue : nullptr;
}
#endif

}  // namespace

void InitMessages([[maybe_unused]] const char* program) {
#ifdef DU_WITH_NLS
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  bindtextdomain(kMessageDomain, CatalogueFolder(program).c_str());
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
#elif defined(_WIN32)
  Catalogue(true);
#endif
}

const char* Tr(const char* message) {
#ifdef DU_WITH_NLS
  return dgettext(kMessageDomain, message);
#elif defined(_WIN32)
  const MessageCatalogue* catalogue = Catalogue(false);
  const char* translation = catalogue != nullptr ? catalogue->Find(message) : nullptr;
  return translation != nullptr ? translation : message;
#else
  return message;
#endif
}

const char* TrPlural(const char* singular, const char* plural, unsigned long count) {
#ifdef DU_WITH_NLS
  return dngettext(kMessageDomain, singular, plural, count);
#elif defined(_WIN32)
  const MessageCatalogue* catalogue = Catalogue(false);
  const char* translation = catalogue != nullptr ? catalogue->FindPlural(singular, count) : nullptr;
  if (translation != nullptr) return translation;
  return count == 1 ? singular : plural;
#else
  return count == 1 ? singular : plural;
#endif
}

std::string Substitute(std::string_view pattern, std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> list(values);
  std::string text;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] == '{' && at + 2 < pattern.size() && pattern[at + 2] == '}' && pattern[at + 1] >= '1' &&
        pattern[at + 1] <= '9') {
      const auto index = static_cast<std::size_t>(pattern[at + 1] - '1');
      // A number without a value stays as written: with two values, "{3}" is copied through.
      if (index < list.size()) {
        text += list[index];
        // With the loop's own step this passes all three characters. The inserted value is not
        // scanned, so a "{2}" inside it stays literal.
        at += 2;
        continue;
      }
    }
    text += pattern[at];
  }
  return text;
}

}  // namespace du
