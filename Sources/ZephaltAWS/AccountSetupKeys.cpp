/*
 * Stores and reads the CloudFront signing key as two Keychain items, and holds the static helpers
 * used by setup. These are the check for CloudFront's refusal of an unverified account, the
 * bounded probe loop for a new access key, and the limited user's name.
 */
#include <algorithm>

#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/CloudFrontKeys.h"
#include "ZephaltAWS/ProcessText.h"
#include "ZephaltCore/TextCase.h"

namespace zephalt {

void AccountSetup::saveSigningKey(const PrivateKey& key, const std::string& publicKeyID) const {
  const SecretBytes privateKey = CloudFrontKeys::externalRepresentation(key);
  // The private key is written first and the ID second; a reader needs both items and treats
  // either one missing as no key.
  keychain_.set(privateKey.bytes(), cloudFrontKeyAccount);
  keychain_.set(std::vector<std::uint8_t>(publicKeyID.begin(), publicKeyID.end()), cloudFrontKeyPairIDAccount);
}

bool AccountSetup::isCloudFrontBlocked(const std::exception& error) {
  // Any exception that is not an AWSError fails the cast and counts as not blocked.
  const auto* aws = dynamic_cast<const AWSError*>(&error);
  return aws != nullptr && aws->code() == "AccessDenied" &&
         lowercased(aws->message()).find("must be verified") != std::string::npos;
}

std::optional<CloudFrontSigningKey> AccountSetup::cloudFrontSigningKey(const Keychain& keychain) {
  const auto keyPairID = keychain.get(cloudFrontKeyPairIDAccount);
  // The ID is checked first; when it is missing, the private key is never read or parsed.
  if (!keyPairID) return std::nullopt;
  auto privateKey = cloudFrontPrivateKey(keychain);
  if (!privateKey) return std::nullopt;
  return CloudFrontSigningKey{.keyPairID = textFromOutput(std::string_view(
                                  reinterpret_cast<const char*>(keyPairID->data()), keyPairID->size())),
                              .privateKey = std::move(*privateKey)};
}

std::optional<PrivateKey> AccountSetup::cloudFrontPrivateKey(const Keychain& keychain) {
  auto stored = keychain.get(cloudFrontKeyAccount);
  if (!stored) return std::nullopt;
  const SecretBytes der(std::move(*stored));
  return CloudFrontKeys::privateKey(der.bytes());
}

void AccountSetup::waitUntilKeyWorks(int attempts, std::chrono::microseconds delay, const std::function<void()>& probe,
                                     const std::stop_token& stop, const Pause& pause) {
  // Zero or negative attempts still mean exactly one try.
  const int tries = std::max(attempts, 1);
  // With three attempts that are always refused: try 1 fails then pauses, try 2 fails then pauses,
  // and try 3 fails then returns. That makes at most two pauses.
  for (int attempt = 1;; ++attempt) {
    try {
      probe();
      return;
    } catch (const AWSError& error) {
      if (std::ranges::find(keyNotReadyCodes, error.code()) == keyNotReadyCodes.end()) throw;
      // Still refused after every try: IAM made the key, so it will work soon; go on with it.
      if (attempt >= tries) return;
    }
    // Reached only after a not-ready refusal that was not the last try, so there is never a pause
    // after the final try.
    pause(delay, stop);
  }
}

std::string AccountSetup::limitedUserName(std::string_view bucket) {
  constexpr std::size_t suffixLength = 6;
  // "abc" gives "zephalt-abc"; "zephalt-1-abcdefgh" keeps its last six characters, giving
  // "zephalt-cdefgh".
  const auto suffix = bucket.size() > suffixLength ? bucket.substr(bucket.size() - suffixLength) : bucket;
  return "zephalt-" + std::string(suffix);
}

}  // namespace zephalt
