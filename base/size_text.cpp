#include "base/size_text.h"

#include <array>
#include <cmath>

#include "base/messages.h"

namespace du {

std::string TenthsText(std::uint64_t tenths) {
  // TRANSLATORS: a number with one decimal, {1} its whole part and {2} its tenths; write the
  // decimal separator of the language.
  return Substitute(Tr("{1}.{2}"), {std::to_string(tenths / 10), std::to_string(tenths % 10)});
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) {
    const auto count = static_cast<unsigned long>(bytes);
    return Substitute(TrPlural("{1} byte", "{1} bytes", count), {std::to_string(count)});
  }
  // TRANSLATORS: the binary units of size (French: Kio, Mio, Gio).
  constexpr std::array<const char*, 3> kUnits = {TrLater("KiB"), TrLater("MiB"), TrLater("GiB")};
  double unit = 1024.0;
  for (std::size_t i = 0;; ++i) {
    const auto tenths = static_cast<unsigned long long>(std::llround(static_cast<double>(bytes) * 10.0 / unit));
    if (tenths < 10240 || i + 1 == kUnits.size()) {
      return TenthsText(tenths) + " " + Tr(kUnits[i]);
    }
    unit *= 1024.0;
  }
}

}  // namespace du
