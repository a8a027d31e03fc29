// SHA-256 of a byte stream: the fingerprint the commit journal keeps of the files that tell
// one dossier's data from another's, the checksum of the journal itself, and the checksum of
// each file of a backup. The hashing is the system's cryptographic library's (nettle on Linux,
// the Windows cryptography API), which uses the processor's SHA instructions where it has them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace du {

using Sha256Digest = std::array<Byte, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  void Add(ConstByteSpan bytes);
  // The digest of everything added; the object is spent afterwards.
  Sha256Digest Finish();

 private:
  struct State;  // the library's hashing context
  std::unique_ptr<State> state_;
};

Sha256Digest Sha256Of(std::string_view bytes);
// Lower-case hexadecimal, two digits per byte.
std::string ToHex(ConstByteSpan bytes);

}  // namespace du
