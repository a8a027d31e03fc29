// SHA-256 through nettle, whose x86-64 code uses the processor's SHA instructions when it has
// them.
#include <nettle/sha2.h>

#include "base/sha256.h"

namespace du {

struct Sha256::State {
  sha256_ctx context{};
};

Sha256::Sha256() : state_(std::make_unique<State>()) { sha256_init(&state_->context); }
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Add(ConstByteSpan bytes) { sha256_update(&state_->context, bytes.size(), bytes.data()); }

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  sha256_digest(&state_->context, digest.size(), digest.data());
  return digest;
}

}  // namespace du
