#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Support/AWS/TestPeer.h"
#include "ZephaltAWS/AWSCredentials.h"
#include "ZephaltAWS/AWSEndpoints.h"
#include "ZephaltAWS/AWSHTTP.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt::test {

/// The AWS peer (Tests/peers/aws-peer.js): S3 (s3rver behind a front that adds restores, part
/// listing, If-None-Match and bucket configuration), STS, IAM, AWS Budgets and CloudFront on one
/// loopback URL. Every request's SigV4 signature is checked with AWS's own JavaScript signer;
/// a wrong one gets the service's refusal (403 SignatureDoesNotMatch for S3), so a signing fault
/// fails the test. Scripted replies and faults: `script` (see Tests/peers/README.md).
class AWSPeer : public TestPeer {
 public:
  /// Starts the peer; with `tls` it also listens with a certificate nobody trusts (`tlsURL`).
  explicit AWSPeer(bool tls = false);

  /// `AWSEndpoints::local(url())`: every service on this peer, path-style S3.
  AWSEndpoints endpoints() const { return AWSEndpoints::local(url()); }
  /// The key pair the peer knows from the start (an administrator of account "111122223333").
  AWSCredentials credentials() const;

  /// Makes the peer accept another key pair; `expired` makes it refuse the key as expired
  /// temporary credentials ("ExpiredToken").
  void addCredentials(const AWSCredentials& credentials, bool expired = false);
  /// Creates a bucket directly, without a signed request.
  void createBucket(const std::string& name);

  /// Restore states the peer moves objects through.
  enum class RestoreState { inProgress, available, none };
  /// Moves the restore of an object along (as AWS would after hours); `expiry` defaults to the
  /// requested number of days from now.
  void setRestore(const std::string& bucket, const std::string& key, RestoreState state,
                  std::optional<Date> expiry = std::nullopt);
  /// The restores requested so far: [{object: "bucket/key", state, days, tier, expiry}].
  nlohmann::json restores();
  /// The open multipart uploads: [{uploadId, bucket, key, storageClass, parts: [numbers]}].
  nlohmann::json uploads();
  /// The stored bucket configuration sub-resource ("tagging", "publicAccessBlock", "encryption",
  /// "lifecycle", "policy"), if one was put.
  std::optional<std::string> bucketConfig(const std::string& bucket, const std::string& name);
  /// The most parts one ListParts page holds (default 1000), to make paging testable.
  void setListPartsPageSize(int parts);

  /// The control plane's state: account, IAM users (tags, policies, keys), budgets, CloudFront
  /// public keys, key groups, origin access controls and distributions.
  nlohmann::json state();
  /// Replaces top-level fields of that state (for example {"account": "444455556666"}).
  void setState(const nlohmann::json& fields);
};

/// A request path over the shared curl transport that signs with `credentials` for `endpoints`,
/// logs into `log` and retries without pausing, so tests of retried failures take no time.
std::shared_ptr<const AWSHTTP> requestPathWithoutPauses(const AWSCredentials& credentials,
                                                        const AWSEndpoints& endpoints, ActivityLog& log);

}  // namespace zephalt::test
