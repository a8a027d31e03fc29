/*
 * Joins two draws from the system's random source into one 64-bit number, printed as zero-padded
 * hexadecimal.
 */
#include "base/random_token.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

namespace du {

std::string RandomToken() {
  std::random_device random;
  const std::uint64_t token = (std::uint64_t{random()} << 32) ^ random();
  // 16 digits and the terminating zero that snprintf writes.
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016llx", static_cast<unsigned long long>(token));
  return hex.data();
}

}  // namespace du
