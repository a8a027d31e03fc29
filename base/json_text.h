// Text for JSON documents.
#pragma once

#include <string>
#include <string_view>

namespace du {

// A JSON string: quotes, backslashes and control characters escaped; valid UTF-8 passes as it
// is and a byte that is not UTF-8 becomes U+FFFD, so the document stays valid whatever a
// name or message holds.
std::string JsonString(std::string_view text);

}  // namespace du
