#include "base/system_reason.h"

#include <array>
#include <cstring>

#include "base/messages.h"

namespace du {
namespace {

// strerror_r comes in two forms: the GNU one returns the text (which may not be in the
// buffer), the POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* TextOf(const char* result, const char*) { return result; }
[[maybe_unused]] const char* TextOf(int result, const char* buffer) { return result == 0 ? buffer : ""; }

}  // namespace

std::string SystemReason(int error) {
  std::array<char, 256> text{};
#ifdef _WIN32
  const char* said = ::strerror_s(text.data(), text.size(), error) == 0 ? text.data() : "";
#else
  const char* said = TextOf(::strerror_r(error, text.data(), text.size()), text.data());
#endif
  return *said != '\0' ? std::string(said) : Substitute(Tr("error {1}"), {std::to_string(error)});
}

}  // namespace du
