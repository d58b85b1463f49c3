#pragma once

#include <cstdint>
#include <vector>

namespace zephalt {

/// Bytes of key material (a private key's DER) that are overwritten when they go, so the secret
/// does not linger in freed heap memory. Move-only: a copy would be a second buffer to forget.
class SecretBytes {
 public:
  SecretBytes() = default;
  /// Takes over `bytes` (their buffer moves; nothing is copied).
  explicit SecretBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  ~SecretBytes();

  SecretBytes(SecretBytes&&) = default;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  /// The bytes, valid while this object lives and is not moved from.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zephalt
