#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Support/AWS/AWSPeer.h"
#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/AWSHTTP.h"
#include "ZephaltAWS/S3Client.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt::test {

/// Tests of the S3 client against the AWS peer: s3rver behind the signature-checking front, with
/// scripted replies where s3rver cannot play S3. Every suite shares one peer with the bucket
/// "archive"; retries pause for no time.
class S3PeerTest : public PeerTestSuite<AWSPeer> {
 protected:
  static void SetUpTestSuite() { startPeer().createBucket("archive"); }

  /// A request path on the peer with `endpoints` (the peer's own by default).
  std::shared_ptr<const AWSHTTP> http(std::optional<AWSEndpoints> endpoints = std::nullopt) {
    return requestPathWithoutPauses(peer_->credentials(), endpoints.value_or(peer_->endpoints()), log_);
  }
  /// A client for `bucket` on the peer.
  S3Client client(std::string bucket = "archive") { return S3Client(http(), std::move(bucket)); }

  /// The requests the peer received since the test began.
  static std::vector<RecordedRequest> requests() { return peer_->requests(); }

  TemporaryFolder folder_;
  ActivityLog log_{folder_.path() / "activity.log"};
};

}  // namespace zephalt::test
