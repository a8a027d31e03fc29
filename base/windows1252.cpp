#include "base/windows1252.h"

#include <array>
#include <cstdint>

#include "base/errors.h"
#include "base/messages.h"
#include "base/utf8.h"

namespace du {
namespace {

// Code points of the bytes 0x80 to 0x9F; the five undefined bytes keep their own value.
constexpr std::array<char32_t, 32> kHighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    AppendUtf8(out, b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : static_cast<char32_t>(b));
  }
  return out;
}

bool IsSafeCode(std::string_view code) {
  // "/" and "\\" would lead out of the dossier folder, a zero byte would cut the name short;
  // on Windows a ":" would name a drive or another stream of the file.
#ifdef _WIN32
  constexpr std::string_view kRefused{"/\\:\0", 4};
#else
  constexpr std::string_view kRefused{"/\\\0", 3};
#endif
  return code.find_first_of(kRefused) == std::string_view::npos;
}

void CheckSafeCode(std::string_view code, std::string_view what) {
  if (IsSafeCode(code)) return;
  std::string shown;
  for (const char s : code) shown += s == '\0' ? std::string("\\0") : std::string(1, s);
#ifdef _WIN32
  const char* refusedText = Tr("'/', '\\', ':' or a zero byte");
#else
  const char* refusedText = Tr("'/', '\\' or a zero byte");
#endif
  throw DossierError(Substitute(Tr("refusing the {1} '{2}': a code must not contain {3}"), {what, shown, refusedText}));
}

}  // namespace du
