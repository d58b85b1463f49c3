#include "ZephaltAWS/CloudFrontKeys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "ZephaltAWS/CloudFrontSigner.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt::CloudFrontKeys {

namespace {

constexpr int modulusBits = 2048;

// The AlgorithmIdentifier of an RSA key: rsaEncryption (1.2.840.113549.1.1.1) with NULL parameters.
constexpr std::uint8_t rsaAlgorithmIdentifier[] = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                                   0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};

[[noreturn]] void fail(const char* what) {
  ERR_clear_error();
  throw CloudFrontSignerError(what);
}

// The key in the type-specific (PKCS#1) DER form; `selection` picks the private or public part.
// The encoder's buffer is wiped before it is freed, since it may hold the private key.
std::vector<std::uint8_t> encodePKCS1(const PrivateKey& key, int selection) {
  if (!EVP_PKEY_is_a(key.get(), "RSA")) fail("export");
  std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> encoder(
      OSSL_ENCODER_CTX_new_for_pkey(key.get(), selection, "DER", "type-specific", nullptr), OSSL_ENCODER_CTX_free);
  unsigned char* data = nullptr;
  std::size_t length = 0;
  if (!encoder || OSSL_ENCODER_CTX_get_num_encoders(encoder.get()) == 0 ||
      OSSL_ENCODER_to_data(encoder.get(), &data, &length) != 1)
    fail("export");
  std::vector<std::uint8_t> bytes(data, data + length);
  OPENSSL_clear_free(data, length);
  return bytes;
}

bool hasPrivateExponent(EVP_PKEY* key) {
  BIGNUM* exponent = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &exponent) != 1) return false;
  BN_clear_free(exponent);
  return true;
}

void append(std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// The SubjectPublicKeyInfo DER around a PKCS#1 RSAPublicKey.
std::vector<std::uint8_t> subjectPublicKeyInfo(const std::vector<std::uint8_t>& rsaPublicKey) {
  std::vector<std::uint8_t> bitString{0x03};
  append(bitString, derLength(rsaPublicKey.size() + 1));
  bitString.push_back(0x00);  // no unused bits in the last byte
  append(bitString, rsaPublicKey);
  std::vector<std::uint8_t> body(std::begin(rsaAlgorithmIdentifier), std::end(rsaAlgorithmIdentifier));
  append(body, bitString);
  std::vector<std::uint8_t> der{0x30};
  append(der, derLength(body.size()));
  append(der, body);
  return der;
}

}  // namespace

PrivateKey generate() {
  ERR_clear_error();
  EVP_PKEY* key = EVP_RSA_gen(modulusBits);
  if (key == nullptr) fail("keygen");
  return PrivateKey(key);
}

SecretBytes externalRepresentation(const PrivateKey& key) {
  ERR_clear_error();
  if (EVP_PKEY_is_a(key.get(), "RSA") && !hasPrivateExponent(key.get())) fail("export");
  return SecretBytes(encodePKCS1(key, EVP_PKEY_KEYPAIR));
}

std::vector<std::uint8_t> publicKeyRepresentation(const PrivateKey& key) {
  ERR_clear_error();
  return encodePKCS1(key, EVP_PKEY_PUBLIC_KEY);
}

PrivateKey privateKey(std::span<const std::uint8_t> pkcs1) {
  ERR_clear_error();
  EVP_PKEY* key = nullptr;
  std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> decoder(
      OSSL_DECODER_CTX_new_for_pkey(&key, "DER", "type-specific", "RSA", EVP_PKEY_KEYPAIR, nullptr, nullptr),
      OSSL_DECODER_CTX_free);
  const unsigned char* data = pkcs1.data();
  std::size_t remaining = pkcs1.size();
  if (!decoder || pkcs1.empty() || OSSL_DECODER_from_data(decoder.get(), &data, &remaining) != 1) fail("import");
  PrivateKey result(key);  // owns the key from here on, also when the checks below fail
  // OpenSSL's decoder also takes a public PKCS#1 key and unwraps PKCS#8: only bytes that are
  // exactly this private key's PKCS#1 encoding (DER has one encoding per key) are accepted.
  if (remaining != 0 || !hasPrivateExponent(result.get())) fail("import");
  const SecretBytes encoded(encodePKCS1(result, EVP_PKEY_KEYPAIR));
  if (!std::ranges::equal(encoded.bytes(), pkcs1)) fail("import");
  return result;
}

std::string publicKeyPEM(const PrivateKey& key) {
  const std::string base64 = base64Encode(subjectPublicKeyInfo(publicKeyRepresentation(key)));
  std::string pem = "-----BEGIN PUBLIC KEY-----\n";
  for (std::size_t start = 0; start < base64.size(); start += 64) pem += base64.substr(start, 64) + "\n";
  return pem + "-----END PUBLIC KEY-----\n";
}

std::vector<std::uint8_t> derLength(std::size_t length) {
  if (length < 0x80) return {static_cast<std::uint8_t>(length)};
  if (length < 0x100) return {0x81, static_cast<std::uint8_t>(length)};
  if (length <= 0xFFFF) return {0x82, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
  throw std::length_error("DER lengths above 65,535 bytes are not supported");
}

}  // namespace zephalt::CloudFrontKeys
