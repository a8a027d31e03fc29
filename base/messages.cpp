/*
 * Looks messages up with gettext when DU_WITH_NLS is defined, and otherwise hands back the English
 * text it was given. InitMessages binds the domain that both lookups name, so translations are
 * found only once it has run. Substitute works the same in either build.
 */
#include "base/messages.h"

#include <clocale>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef DU_WITH_NLS
#include <libintl.h>
#endif

namespace du {
namespace {

#ifdef DU_WITH_NLS
// Where the catalogues are: "../share/locale" beside an installed executable, or
// "share/locale" beside one in its build folder; the folder fixed at build time otherwise.
std::string CatalogueFolder(const char* program) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // The program's path serves only when the link cannot be read; a null one gives an empty folder,
  // so the candidates become relative to the current one.
  const std::filesystem::path folder = !error ? self.parent_path() : std::filesystem::path(program ? program : "").parent_path();
  for (const std::filesystem::path& candidate : {folder / "../share/locale", folder / "share/locale"}) {
    // The French catalogue marks a usable folder; an error while looking counts as not found.
    if (std::filesystem::exists(candidate / "fr/LC_MESSAGES" / (std::string(kMessageDomain) + ".mo"), error)) {
      return candidate.lexically_normal().string();
    }
  }
  return DU_LOCALE_FOLDER;
}
#endif

}  // namespace

void InitMessages([[maybe_unused]] const char* program) {
#ifdef DU_WITH_NLS
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  bindtextdomain(kMessageDomain, CatalogueFolder(program).c_str());
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
#endif
}

const char* Tr(const char* message) {
#ifdef DU_WITH_NLS
  return dgettext(kMessageDomain, message);
#else
  return message;
#endif
}

const char* TrPlural(const char* singular, const char* plural, unsigned long count) {
#ifdef DU_WITH_NLS
  return dngettext(kMessageDomain, singular, plural, count);
#else
  // Zero takes the plural, as English does.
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
