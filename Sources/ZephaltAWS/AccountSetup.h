#pragma once

#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "ZephaltAWS/AWSCredentials.h"
#include "ZephaltAWS/AWSHTTP.h"
#include "ZephaltAWS/Keychain.h"
#include "ZephaltAWS/PrivateKey.h"
#include "ZephaltAWS/SetupResult.h"
#include "ZephaltAWS/SetupStep.h"
#include "ZephaltCore/Decimal.h"

namespace zephalt {

class S3Client;

/// What a successful setup run gives back: the facts to keep and the limited user's new key,
/// exactly as IAM made it. The key's secret must go straight into the Keychain.
struct SetupOutcome {
  SetupResult result;
  AWSCredentials limitedKey;
};

/// The CloudFront signing key as the Keychain holds it: the public key's ID at CloudFront and
/// the private key that signs download URLs.
struct CloudFrontSigningKey {
  std::string keyPairID;
  PrivateKey privateKey;
};

/// Turns a freshly signed-in AWS account into a working archive destination, in ten steps run
/// strictly one after another (see `SetupStep`): the account ID; the archive bucket (reused when
/// tagged as ours, else an untagged one adopted, else a new one) with its public access block,
/// encryption and clean-up rule; a CloudFront distribution with a new signing key (kept in the
/// Keychain); the write-once bucket policy; a monthly budget alert; the limited IAM user with its
/// policy; and a fresh access key for that user, probed until S3 accepts it.
///
/// Each step calls `progress(step, false)`, writes "setup <step>: started" to the request path's
/// activity log, does its work, then writes "setup <step>: done" and calls `progress(step, true)`.
/// A failing step writes "setup <step>: failed: <description>" and the run throws that error
/// unchanged; no later step runs. Only AWS's refusal of CloudFront for an account that is not yet
/// verified is absorbed: setup then goes on without a distribution.
///
/// Holds no state between runs; every run does all ten steps again and converges on the same
/// account state. `run` blocks its calling thread; one run at a time per object.
class AccountSetup {
 public:
  /// Called on the running thread at each step's start (false) and end (true); must not block.
  using Progress = std::function<void(SetupStep step, bool done)>;
  /// Waits between two key probes; throws `OperationCancelled` when the token is stopped meanwhile.
  using Pause = AWSHTTP::Pause;

  /// The tag key (with the value "1") that marks the bucket and the limited user as ours.
  static constexpr std::string_view bucketTag = "zephalt";
  /// The name of the monthly cost budget.
  static constexpr std::string_view budgetName = "Zephalt monthly";
  /// The name of the limited user's inline policy.
  static constexpr std::string_view userPolicyName = "zephalt-bucket-access";
  /// The Keychain account holding the CloudFront private key (PKCS#1 DER).
  static constexpr std::string_view cloudFrontKeyAccount = "cloudfront-private-key";
  /// The Keychain account holding the CloudFront public key's ID (UTF-8 text).
  static constexpr std::string_view cloudFrontKeyPairIDAccount = "cloudfront-key-pair-id";
  /// The service name of the application's Keychain store.
  static constexpr std::string_view defaultKeychainService = "app.zephalt";
  /// The AWS error codes that mean a new access key is not accepted yet, only not yet.
  static constexpr std::array<std::string_view, 3> keyNotReadyCodes{"InvalidAccessKeyId", "AccessDenied", "Forbidden"};

  /// A setup over `http` (signed with the browser sign-in credentials; its endpoints give the
  /// region, its log receives the step lines) that keeps the CloudFront key in `keychain`.
  AccountSetup(std::shared_ptr<const AWSHTTP> http, Keychain keychain);

  const std::shared_ptr<const AWSHTTP>& http() const { return http_; }
  const Keychain& keychain() const { return keychain_; }

  /// Steps to leave out entirely: no progress call, no log line, no request.
  std::set<SetupStep> skippedSteps;
  /// How many times the new access key is probed at most; values below 1 count as 1.
  int keyWaitAttempts = 30;
  /// The pause between two probes of the new key.
  std::chrono::microseconds keyWaitDelay = std::chrono::seconds(2);

  /// Runs the ten steps. Without `budgetEmail` the budget step is left out like a skipped step
  /// (an empty address still counts as given); `budgetUSD` is the budget's monthly limit.
  /// Returns the result and the limited user's new key. Throws the first failing step's error
  /// unchanged (`AWSError`, `TransportError`, `KeychainError`, `CloudFrontSignerError`,
  /// `OperationCancelled` when `stop` is stopped), or, after every other step, `AWSError` (0,
  /// "AccessKeyStepSkipped") when the access-key step was skipped.
  SetupOutcome run(const std::optional<std::string>& budgetEmail, const Decimal& budgetUSD, const Progress& progress,
                   std::stop_token stop = {}) const;

  /// The stored CloudFront signing key; absent when either Keychain item is missing. Throws
  /// `KeychainError`, or `CloudFrontSignerError` ("import") for stored bytes that are not a
  /// PKCS#1 RSA private key. The ID's bytes are read as UTF-8, invalid sequences replaced.
  static std::optional<CloudFrontSigningKey> cloudFrontSigningKey(const Keychain& keychain);
  /// The stored CloudFront private key alone; absent when its item is missing. Throws as above.
  static std::optional<PrivateKey> cloudFrontPrivateKey(const Keychain& keychain);

  /// Whether `error` is AWS refusing CloudFront because the account is not verified yet: an
  /// `AWSError` with code "AccessDenied" whose message contains "must be verified" in any case.
  static bool isCloudFrontBlocked(const std::exception& error);

  /// Runs `probe` until it returns normally, at most `attempts` times, pausing `delay` between
  /// two tries while it fails with an `AWSError` whose code is in `keyNotReadyCodes`. Returns
  /// normally also when the last try is still refused that way: a key that IAM made will work
  /// soon, and the caller goes on with it. Any other failure of the probe is thrown at once;
  /// `pause` throws `OperationCancelled` when `stop` is stopped during a pause.
  static void waitUntilKeyWorks(int attempts, std::chrono::microseconds delay, const std::function<void()>& probe,
                                const std::stop_token& stop, const Pause& pause = AWSHTTP::defaultPause());

  /// "zephalt-" and the last 6 characters of `bucket` (all of it when shorter).
  static std::string limitedUserName(std::string_view bucket);

 private:
  /// What the CloudFront step made: the distribution's domain and ARN, and the ID of the new
  /// public key that the distribution's key group trusts.
  struct CloudFrontSetup {
    std::string domainName;
    std::string distributionARN;
    std::string publicKeyID;
  };

  // Step bodies, one file per concern: AccountSetupBucket.cpp, AccountSetupCloudFront.cpp and
  // AccountSetupUser.cpp; the stored signing key and the key probe are in AccountSetupKeys.cpp.
  std::string findOrCreateBucket(const std::string& accountID, const std::stop_token& stop) const;
  CloudFrontSetup setUpCloudFront(const S3Client& s3, const std::stop_token& stop) const;
  void saveSigningKey(const PrivateKey& key, const std::string& publicKeyID) const;
  void setUpBudget(const std::string& accountID, const std::string& email, const Decimal& limitUSD,
                   const std::stop_token& stop) const;
  void setUpLimitedUser(const std::string& user, const std::string& bucket, const std::stop_token& stop) const;
  AWSCredentials replaceAccessKey(const std::string& user, const std::string& bucket,
                                  const std::stop_token& stop) const;

  std::shared_ptr<const AWSHTTP> http_;
  Keychain keychain_;
};

}  // namespace zephalt
