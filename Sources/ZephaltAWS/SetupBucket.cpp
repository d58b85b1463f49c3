#include "ZephaltAWS/SetupBucket.h"

#include "ZephaltCore/UUID.h"

namespace zephalt {

namespace SetupBucket {

std::string randomBucketSuffix(const RandomBytes& random) {
  constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  constexpr std::size_t length = 6;
  // 234 = 9 × 26 is the largest multiple of 26 a byte can reach: below it, byte % 26 hits each
  // letter equally often; the 22 bytes above it would favour a–v and are drawn again.
  constexpr std::uint8_t limit = 9 * letters.size();
  std::string suffix;
  while (suffix.size() < length) {
    for (const std::uint8_t byte : random(length - suffix.size()))
      if (byte < limit && suffix.size() < length) suffix += letters[byte % letters.size()];
  }
  return suffix;
}

std::string randomBucketSuffix() { return randomBucketSuffix(secureRandomBytes); }

}  // namespace SetupBucket

}  // namespace zephalt
