// SHA-256 through the Windows cryptography API (CNG), which uses the processor's SHA
// instructions when it has them.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/sha256.h"

namespace du {
namespace {

// Warnings and errors are negative NTSTATUS values and throw; success and informational codes
// pass.
void Check(NTSTATUS status, const char* operation) {
  if (status < 0) {
    throw std::runtime_error(std::string("the system's SHA-256 failed (") + operation + ", status " +
                             std::to_string(static_cast<unsigned long>(status)) + ")");
  }
}

}  // namespace

// Owns both handles. The destructor releases only those that were opened, the hash before the
// provider it was created from.
struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
    if (algorithm != nullptr) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

// If the second call fails, the exception destroys the already built state_, which closes the
// provider.
Sha256::Sha256() : state_(std::make_unique<State>()) {
  Check(::BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0), "open");
  Check(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0), "create");
}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Add(ConstByteSpan bytes) {
  // The API takes at most 4 GiB - 1 bytes a call.
  for (std::size_t at = 0; at < bytes.size();) {
    // The limit keeps the cast to the 32-bit ULONG below from losing bits. A span of 5 GiB goes in
    // two calls: 4 GiB - 1 bytes, then 1 GiB + 1.
    const std::size_t take = std::min<std::size_t>(bytes.size() - at, std::numeric_limits<ULONG>::max());
    Check(::BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes.data() + at), static_cast<ULONG>(take), 0), "add");
    at += take;
  }
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  // The API wants the output length to equal the hash's own, 32 bytes, which the array's size
  // supplies.
  Check(::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0), "finish");
  return digest;
}

}  // namespace du
