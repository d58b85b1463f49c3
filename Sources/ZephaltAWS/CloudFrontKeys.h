#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ZephaltAWS/PrivateKey.h"
#include "ZephaltAWS/SecretBytes.h"

namespace zephalt {

/// The key material of CloudFront signed URLs: a fresh RSA-2048 key pair per setup run, its
/// private half stored as PKCS#1 DER, its public half uploaded to CloudFront as a PEM
/// SubjectPublicKeyInfo. OpenSSL keeps both halves in one key object, so a `PrivateKey` here
/// stands for the pair, and the public-key functions also take a key that holds only a public
/// half. Every function fails with `CloudFrontSignerError` carrying "keygen", "export" or
/// "import"; the OpenSSL error queue is emptied first. Pure and reentrant.
namespace CloudFrontKeys {

/// A new random RSA key with a 2048-bit modulus.
PrivateKey generate();

/// The private key as PKCS#1 RSAPrivateKey DER, in a buffer that is wiped when it goes. Fails
/// with "export" for a key that is not RSA or has no private half.
SecretBytes externalRepresentation(const PrivateKey& key);

/// The public half as PKCS#1 RSAPublicKey DER. Fails with "export" for a key that is not RSA.
std::vector<std::uint8_t> publicKeyRepresentation(const PrivateKey& key);

/// Rebuilds a private key from PKCS#1 RSAPrivateKey DER. Fails with "import" when the bytes are
/// anything else (a public key, PKCS#8, trailing bytes, corrupt data).
PrivateKey privateKey(std::span<const std::uint8_t> pkcs1);

/// The public half as the PEM text CloudFront takes: the DER of a SubjectPublicKeyInfo
/// (rsaEncryption, NULL parameters) built around `publicKeyRepresentation`, in Base64 lines of 64
/// characters between "-----BEGIN PUBLIC KEY-----" and "-----END PUBLIC KEY-----", each line
/// ended by a line feed. Byte for byte what OpenSSL writes for the same key.
std::string publicKeyPEM(const PrivateKey& key);

/// A DER length: one byte below 128, 0x81 and one byte below 256, 0x82 and two bytes (most
/// significant first) up to 65,535. Longer lengths throw std::length_error; an RSA key of a few
/// thousand bits never needs one.
std::vector<std::uint8_t> derLength(std::size_t length);

}  // namespace CloudFrontKeys

}  // namespace zephalt
