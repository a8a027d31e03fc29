// SHA-256 of a byte stream: the fingerprint the commit journal keeps of the files that tell
// one dossier's data from another's, and the checksum of the journal itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace du {

using Sha256Digest = std::array<Byte, 32>;

class Sha256 {
 public:
  Sha256();
  void Add(ConstByteSpan bytes);
  // The digest of everything added; the object is spent afterwards.
  Sha256Digest Finish();

 private:
  void Block(const Byte* block);

  std::array<std::uint32_t, 8> state_;
  std::array<Byte, 64> pending_{};
  std::size_t pendingLength_ = 0;
  std::uint64_t totalLength_ = 0;
};

Sha256Digest Sha256Of(std::string_view bytes);
// Lower-case hexadecimal, two digits per byte.
std::string ToHex(ConstByteSpan bytes);

}  // namespace du
