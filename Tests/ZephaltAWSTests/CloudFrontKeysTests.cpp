#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <sstream>

#include "TestKeys.h"
#include "ZephaltAWS/CloudFrontKeys.h"
#include "ZephaltAWS/CloudFrontSigner.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Making an RSA key takes a while under the sanitizers: the suite shares one.
class CloudFrontKeysTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { key = new PrivateKey(CloudFrontKeys::generate()); }
  static void TearDownTestSuite() { delete key; }
  static PrivateKey* key;

  // The Base64 body of a PEM text, decoded.
  static Bytes pemBody(const std::string& pem) {
    std::istringstream lines(pem);
    std::string line, base64;
    while (std::getline(lines, line))
      if (!line.starts_with("-----")) base64 += line;
    return base64Decode(base64).value_or(Bytes{});
  }

  // The private key as OpenSSL writes it in the traditional "RSA PRIVATE KEY" PEM form, whose
  // body is the PKCS#1 RSAPrivateKey DER.
  static Bytes traditionalPKCS1(const PrivateKey& privateKey) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    EXPECT_EQ(PEM_write_bio_PrivateKey_traditional(bio.get(), privateKey.get(), nullptr, nullptr, 0, nullptr, nullptr),
              1);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    const std::string pem(data, static_cast<std::size_t>(length));
    EXPECT_THAT(pem, testing::StartsWith("-----BEGIN RSA PRIVATE KEY-----\n"));
    return pemBody(pem);
  }

  static void expectFailure(const std::function<void()>& call, const std::string& detail) {
    try {
      call();
      ADD_FAILURE() << "expected CloudFrontSignerError " << detail;
    } catch (const CloudFrontSignerError& error) {
      EXPECT_EQ(error.detail(), detail);
    }
  }
};
PrivateKey* CloudFrontKeysTest::key = nullptr;

TEST_F(CloudFrontKeysTest, MakesRSA2048Keys) {
  EXPECT_TRUE(EVP_PKEY_is_a(key->get(), "RSA"));
  EXPECT_EQ(EVP_PKEY_get_bits(key->get()), 2048);
}

TEST_F(CloudFrontKeysTest, PublicKeyPEMIsWhatOpenSSLWrites) {
  const std::string pem = CloudFrontKeys::publicKeyPEM(*key);
  EXPECT_EQ(pem, test::publicKeyPEM(*key));
  // A key with only its public half gives the same text.
  EXPECT_EQ(CloudFrontKeys::publicKeyPEM(test::publicHalf(*key)), pem);

  const Bytes der = pemBody(pem);
  ASSERT_GT(der.size(), 30u);
  EXPECT_EQ((Bytes{der[0], der[1]}), (Bytes{0x30, 0x82}));
  EXPECT_EQ((static_cast<std::size_t>(der[2]) << 8 | der[3]), der.size() - 4);
  // After the AlgorithmIdentifier: the BIT STRING in its 82 length form and no unused bits.
  EXPECT_EQ((Bytes{der[19], der[20]}), (Bytes{0x03, 0x82}));
  EXPECT_EQ((static_cast<std::size_t>(der[21]) << 8 | der[22]), der.size() - 23);
  EXPECT_EQ(der[23], 0x00);
  EXPECT_EQ(Bytes(der.begin() + 24, der.end()), CloudFrontKeys::publicKeyRepresentation(*key));

  std::istringstream lines(pem);
  std::vector<std::string> body;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("-----")) body.push_back(line);
  ASSERT_GT(body.size(), 1u);
  for (std::size_t i = 0; i + 1 < body.size(); ++i) EXPECT_EQ(body[i].size(), 64u) << i;
  EXPECT_LE(body.back().size(), 64u);
  EXPECT_THAT(pem, testing::EndsWith("\n-----END PUBLIC KEY-----\n"));
}

TEST_F(CloudFrontKeysTest, PrivateKeyIsStoredAsPKCS1AndRebuilt) {
  const SecretBytes der = CloudFrontKeys::externalRepresentation(*key);
  EXPECT_EQ(der.bytes(), traditionalPKCS1(*key));
  const PrivateKey rebuilt = CloudFrontKeys::privateKey(der.bytes());
  EXPECT_EQ(CloudFrontKeys::publicKeyPEM(rebuilt), CloudFrontKeys::publicKeyPEM(*key));
  // PKCS#1 v1.5 signatures are deterministic: the rebuilt key signs exactly as the original.
  const URL url = *URL::parse("https://d1.cloudfront.net/a");
  const Date expires{std::chrono::seconds(2'000'000'000)};
  EXPECT_EQ(CloudFrontSigner::signedURL(url, "KID", rebuilt, expires),
            CloudFrontSigner::signedURL(url, "KID", *key, expires));
}

TEST_F(CloudFrontKeysTest, RebuildingRefusesAnythingButAPKCS1PrivateKey) {
  const Bytes good = CloudFrontKeys::externalRepresentation(*key).bytes();
  Bytes truncated(good.begin(), good.end() - 10);
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes corrupt = good;
  corrupt[1] ^= 0x01;
  const Bytes pkcs8 = pemBody(test::privateKeyPEM(*key));
  const std::vector<std::pair<std::string, Bytes>> cases{
      {"empty", {}},
      {"public PKCS#1 key", CloudFrontKeys::publicKeyRepresentation(*key)},
      {"PKCS#8 wrapping", pkcs8},
      {"truncated", truncated},
      {"trailing byte", trailing},
      {"corrupt length", corrupt},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    expectFailure([&] { CloudFrontKeys::privateKey(bytes); }, "import");
  }
}

TEST_F(CloudFrontKeysTest, ExportRefusesKeysThatAreNotRSAPrivateKeys) {
  const PrivateKey ec = test::makeECKey();
  expectFailure([&] { CloudFrontKeys::externalRepresentation(ec); }, "export");
  expectFailure([&] { CloudFrontKeys::publicKeyPEM(ec); }, "export");
  const PrivateKey publicOnly = test::publicHalf(*key);
  expectFailure([&] { CloudFrontKeys::externalRepresentation(publicOnly); }, "export");
}

TEST(CloudFrontKeys, DERLengths) {
  const std::vector<std::pair<std::size_t, Bytes>> cases{
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x80}},
      {255, {0x81, 0xFF}},
      {256, {0x82, 0x01, 0x00}},
      {271, {0x82, 0x01, 0x0F}},
      {65535, {0x82, 0xFF, 0xFF}},
  };
  for (const auto& [length, expected] : cases) EXPECT_EQ(CloudFrontKeys::derLength(length), expected) << length;
  EXPECT_THROW(CloudFrontKeys::derLength(65536), std::length_error);
}

}  // namespace
}  // namespace zephalt
