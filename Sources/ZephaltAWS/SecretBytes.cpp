#include "ZephaltAWS/SecretBytes.h"

#include <openssl/crypto.h>

namespace zephalt {

namespace {

void cleanse(std::vector<std::uint8_t>& bytes) {
  // OPENSSL_cleanse is written so the compiler cannot drop it as a dead store.
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace

SecretBytes::~SecretBytes() { cleanse(bytes_); }

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    cleanse(bytes_);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

}  // namespace zephalt
