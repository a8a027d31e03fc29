#include "base/json_text.h"

#include "base/utf8.h"

namespace du {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      const std::size_t length = Utf8SequenceLength(text.substr(i));
      const bool valid = length > 0;
      if (valid) {
        out.append(text.substr(i, length));
        i += length;
      } else {
        // A byte that is not part of UTF-8 becomes the lone low surrogate U+DC80+(byte-0x80),
        // as Python's surrogateescape reads names: two different names never give one string,
        // and a reader gets the byte back. Valid UTF-8 cannot hold a surrogate, so nothing
        // else gives these escapes.
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\udc";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
        ++i;
      }
    }
  }
  return out + "\"";
}

}  // namespace du
