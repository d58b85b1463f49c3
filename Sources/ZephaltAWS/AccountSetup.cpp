/*
 * Runs account setup as a fixed sequence of step bodies, each passed through a StepRunner that
 * handles skipping, log lines and progress calls. Values made by earlier steps (account ID, bucket
 * name, CloudFront result, user name) are captured by reference and used by later bodies. A
 * skipped step that yields a value leaves an empty string in its place, and later steps still run
 * with it. Only the access key is required: without it `run` throws, but only after every other
 * step has already changed the account.
 */
#include "ZephaltAWS/AccountSetup.h"

#include <stdexcept>
#include <type_traits>

#include "ZephaltAWS/Policies.h"
#include "ZephaltAWS/S3Client.h"
#include "ZephaltAWS/STSClient.h"
#include "ZephaltAWS/SetupBucket.h"

namespace zephalt {

namespace {

// Builds "setup <step>: <what>"; for failures `what` is "failed: " and the caller appends the
// error's description.
std::string stepLine(SetupStep step, std::string_view what) {
  return "setup " + std::string(rawValue(step)) + ": " + std::string(what);
}

/// The protocol around one step's body: nothing at all when the step is skipped; otherwise progress
/// (false), "started", the body, "done" and progress (true). A failing body writes "failed: " and
/// its description and is rethrown unchanged. Yields the body's value (a flag for a body without
/// one), or nothing when skipped.
class StepRunner {
 public:
  // Holds references only, so the log, `skippedSteps` and `progress` must outlive the runner; in
  // `run` it is a local, and all three live longer.
  StepRunner(ActivityLog& log, const std::set<SetupStep>& skipped, const AccountSetup::Progress& progress)
      : log_(log), skipped_(skipped), progress_(progress) {}

  template <typename Body>
  auto operator()(SetupStep step, Body&& body) const {
    using Value = std::invoke_result_t<Body>;
    // A void body is wrapped to return true so `perform` always has a value to store; the caller
    // then gets a bool: true when the step ran, false when it was skipped.
    if constexpr (std::is_void_v<Value>) {
      return perform(step,
                     [&] {
                       body();
                       return true;
                     })
          .has_value();
    } else {
      return perform(step, std::forward<Body>(body));
    }
  }

 private:
  template <typename Body>
  std::optional<std::invoke_result_t<Body>> perform(SetupStep step, Body&& body) const {
    // The skip check comes before any progress call or log line, so a skipped step leaves no trace
    // at all.
    if (skipped_.contains(step)) return std::nullopt;
    if (progress_) progress_(step, false);
    log_.write(stepLine(step, "started"));
    // Held as an optional and filled with emplace, so the body's result type needs no default
    // constructor.
    std::optional<std::invoke_result_t<Body>> value;
    try {
      value.emplace(body());
    } catch (const std::exception& error) {
      log_.write(stepLine(step, "failed: ") + error.what());
      // A bare rethrow keeps the original exception object and its dynamic type (such as
      // AWSError), so callers can still catch it by type.
      throw;
    } catch (...) {
      log_.write(stepLine(step, "failed: unknown error"));
      throw;
    }
    // Reached only when the body returned, so "done" and progress(true) never follow a failure.
    log_.write(stepLine(step, "done"));
    if (progress_) progress_(step, true);
    return value;
  }

  ActivityLog& log_;
  const std::set<SetupStep>& skipped_;
  const AccountSetup::Progress& progress_;
};

}  // namespace

// Every step dereferences `http_`, so a null path is rejected here rather than failing midway
// through a run.
AccountSetup::AccountSetup(std::shared_ptr<const AWSHTTP> http, Keychain keychain)
    : http_(std::move(http)), keychain_(std::move(keychain)) {
  if (!http_) throw std::invalid_argument("AccountSetup needs a request path");
}

SetupOutcome AccountSetup::run(const std::optional<std::string>& budgetEmail, const Decimal& budgetUSD,
                               const Progress& progress, std::stop_token stop) const {
  const StepRunner step(http_->log(), skippedSteps, progress);

  // A skipped identity step leaves the ID empty: the bucket prefix then becomes "zephalt-" + "" +
  // "-" = "zephalt--".
  const std::string accountID =
      step(SetupStep::identity, [&] { return STSClient(http_).callerIdentity(stop).account; }).value_or("");
  // A skipped bucket step leaves the name empty, and the S3 client below is still built with it.
  const std::string bucket = step(SetupStep::bucket, [&] { return findOrCreateBucket(accountID, stop); }).value_or("");
  // A single client serves the three bucket configuration steps, CloudFront and the bucket policy.
  const S3Client s3(http_, bucket);
  step(SetupStep::blockPublicAccess,
       [&] { s3.putConfig("publicAccessBlock", SetupBucket::publicAccessBlockXML, stop); });
  step(SetupStep::encryption, [&] { s3.putConfig("encryption", SetupBucket::encryptionXML, stop); });
  step(SetupStep::lifecycle, [&] { s3.putConfig("lifecycle", SetupBucket::lifecycleXML, stop); });

  std::optional<CloudFrontSetup> cloudFront;
  // `cloudFront` stays empty when this step is skipped or blocked; the result's CloudFront fields
  // then stay nullopt.
  step(SetupStep::cloudFront, [&] {
    try {
      cloudFront = setUpCloudFront(s3, stop);
    } catch (const std::exception& error) {
      if (!isCloudFrontBlocked(error)) throw;
      // Downloads then use presigned S3 URLs; whatever was made before the refusal stays.
      http_->log().write(
          stepLine(SetupStep::cloudFront, "AWS blocked CloudFront on this account, continuing without it"));
    }
  });

  step(SetupStep::bucketPolicy, [&] {
    // The policy names a distribution only when the CloudFront step produced one.
    const auto distributionARN = cloudFront ? std::optional(cloudFront->distributionARN) : std::nullopt;
    s3.putBucketPolicy(Policies::bucketPolicy(bucket, accountID, distributionARN), stop);
  });
  // Without an address there is nobody to alert: the step is left out as if skipped.
  if (budgetEmail) step(SetupStep::budget, [&] { setUpBudget(accountID, *budgetEmail, budgetUSD, stop); });

  // Computed even when the user step is skipped, since the key step and the result need it; bucket
  // "zephalt-1-x9y8z7" gives "zephalt-x9y8z7".
  const std::string user = limitedUserName(bucket);
  step(SetupStep::limitedUser, [&] { setUpLimitedUser(user, bucket, stop); });
  auto key = step(SetupStep::accessKey, [&] { return replaceAccessKey(user, bucket, stop); });
  // A skipped key step yields nullopt, and the run cannot return an outcome without a key.
  if (!key) throw AWSError(0, "AccessKeyStepSkipped", "no limited key made");

  // The region comes from the request path's endpoints, not from the bucket.
  SetupResult result{.accountID = accountID,
                     .bucket = bucket,
                     .region = http_->endpoints().region,
                     .cloudFrontDomain = std::nullopt,
                     .cloudFrontKeyPairID = std::nullopt,
                     .limitedUserName = user};
  if (cloudFront) {
    result.cloudFrontDomain = cloudFront->domainName;
    result.cloudFrontKeyPairID = cloudFront->publicKeyID;
  }
  return SetupOutcome{.result = std::move(result), .limitedKey = std::move(*key)};
}

}  // namespace zephalt
