/*
 * Unit tests of AccountSetup's static helpers, run without the peer. The key probe loop takes its
 * probe and its pause as functions, so each table row counts probes and recorded pauses instead of
 * waiting. A separate test lets the default pause run and cuts it short through a stop token.
 * Other tests pin down how a CloudFront refusal for an unverified account is recognised and how
 * the limited user's name is built. The rest read the CloudFront signing key back from a Keychain
 * whose service name is unique to each test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/CloudFrontKeys.h"
#include "ZephaltAWS/CloudFrontSigner.h"
#include "ZephaltAWS/HTTPTransport.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {
namespace {

using namespace std::chrono_literals;

// One probe table row: what each probe does, in order (the last one repeats), and what the wait
// must come to.
struct ProbeCase {
  std::string name;
  int attempts;
  std::vector<std::function<void()>> outcomes;
  int expectedProbes;
  int expectedPauses;
  bool expectThrow;
};

// Builds a probe that always throws a 403 AWSError carrying the given code.
std::function<void()> refused(const std::string& code) {
  return [code] { throw AWSError(403, code, "not yet"); };
}
// A probe that returns normally, that is, the key works.
const std::function<void()> works = [] {};

TEST(AccountSetupKeyProbe, ProbesUntilTheKeyWorksPausingOnlyForRefusals) {
  // The rows pin these rules. InvalidAccessKeyId, AccessDenied and Forbidden are refusals: each
  // earns a pause and another try, up to `attempts` probes with one pause fewer, for example 30
  // probes and 29 pauses. Running out ends quietly. Zero or one attempt still probes once and
  // never pauses. Any other code, a code differing only in case, or a transport error is rethrown
  // at once.
  const std::vector<ProbeCase> cases{
      {"works at once", 30, {works}, 1, 0, false},
      {"two unknown-key refusals, then works",
       30,
       {refused("InvalidAccessKeyId"), refused("InvalidAccessKeyId"), works},
       3,
       2,
       false},
      {"refused every time: gives up quietly", 30, {refused("AccessDenied")}, 30, 29, false},
      {"Forbidden is a refusal too", 4, {refused("Forbidden")}, 4, 3, false},
      {"one attempt, refused: no pause", 1, {refused("AccessDenied")}, 1, 0, false},
      {"no attempts still probes once", 0, {refused("AccessDenied")}, 1, 0, false},
      {"another AWS code ends the wait", 30, {refused("InvalidAccessKeyId"), refused("SlowDown")}, 2, 1, true},
      {"codes are compared exactly", 30, {refused("accessdenied")}, 1, 0, true},
      {"a transport failure ends the wait",
       30,
       {[] { throw TransportError(TransportError::Code::cannotConnectToHost, "refused"); }},
       1,
       0,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int probes = 0;
    std::vector<std::chrono::microseconds> pauses;
    // The index stops at the last outcome, so a one-entry list such as {refused("AccessDenied")}
    // answers every probe the same way.
    const auto probe = [&] { c.outcomes[std::min<std::size_t>(probes++, c.outcomes.size() - 1)](); };
    // The fake pause only records its delay and ignores the stop token, so the table runs without
    // sleeping.
    const auto pause = [&](std::chrono::microseconds delay, const std::stop_token&) { pauses.push_back(delay); };
    const auto wait = [&] { AccountSetup::waitUntilKeyWorks(c.attempts, 2s, probe, {}, pause); };
    if (c.expectThrow)
      EXPECT_ANY_THROW(wait());
    else
      EXPECT_NO_THROW(wait());
    EXPECT_EQ(probes, c.expectedProbes);
    // Every pause equals the 2-second delay passed in; the delay does not grow between tries.
    EXPECT_EQ(pauses, std::vector<std::chrono::microseconds>(c.expectedPauses, 2s));
  }
}

TEST(AccountSetupKeyProbe, AStopEndsThePauseAtOnce) {
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  // No pause function is passed, so the real 60-second pause runs. A stop requested after 50 ms
  // must end it with OperationCancelled.
  EXPECT_THROW(AccountSetup::waitUntilKeyWorks(3, 60s, refused("AccessDenied"), stop.get_token()), OperationCancelled);
  stopper.join();
  // Thirty seconds is far below the 60-second pause, so passing means the pause was interrupted
  // rather than slept out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(AccountSetup, CloudFrontRefusalForUnverifiedAccounts) {
  // A case counts as blocked only when the code is exactly AccessDenied and the message contains
  // "must be verified", in any letter case. A doubled space, another code or a lowercase code does
  // not count.
  const std::vector<std::tuple<std::string, std::string, bool>> cases{
      {"AccessDenied", "Your account must be verified before you can add new CloudFront resources.", true},
      {"AccessDenied", "MUST BE VERIFIED", true},
      {"AccessDenied", "Must Be Verified first", true},
      {"AccessDenied", "Access denied", false},
      {"AccessDenied", "must be  verified", false},
      {"Forbidden", "Your account must be verified", false},
      {"accessdenied", "Your account must be verified", false},
  };
  for (const auto& [code, message, blocked] : cases)
    EXPECT_EQ(AccountSetup::isCloudFrontBlocked(AWSError(403, code, message)), blocked) << code << " " << message;
  // An error that is not an AWSError never counts, even with the same words in its text.
  EXPECT_FALSE(AccountSetup::isCloudFrontBlocked(std::runtime_error("AccessDenied: must be verified")));
}

TEST(AccountSetup, LimitedUserNameTakesTheLastSixCharacters) {
  // The name is "zephalt-" plus the last six characters, or the whole input when it is shorter.
  // For example, "abcdefg" gives "zephalt-bcdefg" and an empty input gives "zephalt-".
  EXPECT_EQ(AccountSetup::limitedUserName("zephalt-111122223333-abcdef"), "zephalt-abcdef");
  EXPECT_EQ(AccountSetup::limitedUserName("abcdefg"), "zephalt-bcdefg");
  EXPECT_EQ(AccountSetup::limitedUserName("abcdef"), "zephalt-abcdef");
  EXPECT_EQ(AccountSetup::limitedUserName("abc"), "zephalt-abc");
  EXPECT_EQ(AccountSetup::limitedUserName(""), "zephalt-");
}

// The stored signing key, read back from a real Secret Service. Each test uses a service name of
// its own and leaves nothing behind.
class StoredSigningKeyTest : public testing::Test {
 protected:
  // A fresh UUID in the service name keeps tests from reading each other's items.
  Keychain keychain{"app.zephalt.test-" + makeUUID()};
  void TearDown() override {
    // Both items are removed whether or not the test stored them.
    for (const auto account : {AccountSetup::cloudFrontKeyAccount, AccountSetup::cloudFrontKeyPairIDAccount})
      keychain.remove(account);
  }
  void storeID(const std::string& id) const {
    keychain.set(std::vector<std::uint8_t>(id.begin(), id.end()), AccountSetup::cloudFrontKeyPairIDAccount);
  }
  void storeKey(const PrivateKey& key) const {
    keychain.set(CloudFrontKeys::externalRepresentation(key).bytes(), AccountSetup::cloudFrontKeyAccount);
  }
};

TEST_F(StoredSigningKeyTest, NeedsBothItems) {
  // The signing key needs both the private key and the key pair ID. With only the key stored, the
  // private key alone can be read.
  EXPECT_FALSE(AccountSetup::cloudFrontSigningKey(keychain).has_value());
  const PrivateKey key = CloudFrontKeys::generate();
  storeKey(key);
  EXPECT_FALSE(AccountSetup::cloudFrontSigningKey(keychain).has_value());
  EXPECT_TRUE(AccountSetup::cloudFrontPrivateKey(keychain).has_value());
  storeID("K2JCJMDEHXQW5F");
  const auto stored = AccountSetup::cloudFrontSigningKey(keychain);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->keyPairID, "K2JCJMDEHXQW5F");
  EXPECT_EQ(CloudFrontKeys::publicKeyPEM(stored->privateKey), CloudFrontKeys::publicKeyPEM(key));
  keychain.remove(AccountSetup::cloudFrontKeyAccount);
  EXPECT_FALSE(AccountSetup::cloudFrontSigningKey(keychain).has_value());
  EXPECT_FALSE(AccountSetup::cloudFrontPrivateKey(keychain).has_value());
}

TEST_F(StoredSigningKeyTest, CorruptKeyFailsWithTheImportError) {
  storeID("KID");
  // These bytes are stored where the key belongs but are not a usable key. Reading must throw the
  // import error rather than report the key as absent.
  keychain.set({0x30, 0x03, 0x02, 0x01, 0x00}, AccountSetup::cloudFrontKeyAccount);
  try {
    AccountSetup::cloudFrontSigningKey(keychain);
    ADD_FAILURE() << "a corrupt key must not be read";
  } catch (const CloudFrontSignerError& error) {
    EXPECT_EQ(error.detail(), "import");
  }
}

TEST_F(StoredSigningKeyTest, InvalidUTF8InTheIDIsReplaced) {
  storeKey(CloudFrontKeys::generate());
  // An ID holding a byte that is not valid UTF-8 still yields a signing key. The bad byte is
  // replaced, and the letters around it are kept.
  keychain.set({'K', 0xFF, 'X'}, AccountSetup::cloudFrontKeyPairIDAccount);
  const auto stored = AccountSetup::cloudFrontSigningKey(keychain);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->keyPairID, "K\xEF\xBF\xBDX");
}

}  // namespace
}  // namespace zephalt
