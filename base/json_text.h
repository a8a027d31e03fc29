// Text for JSON documents.
#pragma once

#include <string>
#include <string_view>

namespace du {

// A JSON string: quotes, backslashes and control characters escaped; valid UTF-8 passes as it
// is and a byte that is not UTF-8 becomes the escape \udcXX (XX its value, 80 to ff), so that
// the document stays valid whatever a name or message holds and every name keeps its bytes:
// a reader that decodes such escapes as Python's surrogateescape does gets the name back.
std::string JsonString(std::string_view text);

}  // namespace du
