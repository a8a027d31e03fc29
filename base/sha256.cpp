/*
 * Hashes a whole text in one call, and writes bytes as hexadecimal text.
 */
#include "base/sha256.h"

namespace du {

Sha256Digest Sha256Of(std::string_view bytes) {
  Sha256 hash;
  hash.Add(ConstByteSpan(reinterpret_cast<const Byte*>(bytes.data()), bytes.size()));
  return hash.Finish();
}

std::string ToHex(ConstByteSpan bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const Byte b : bytes) {
    // The high half comes first: 0x3A gives "3a".
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

}  // namespace du
