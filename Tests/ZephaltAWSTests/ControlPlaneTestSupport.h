#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Support/AWS/AWSPeer.h"
#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/AWSHTTP.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt::test {

/// Tests of the STS, IAM, Budgets and CloudFront clients against the control plane of the AWS
/// peer, which checks every signature. The suite shares one peer; each test starts with the
/// control plane's state afresh, no script and no recorded requests, and gets a request path
/// that logs into its own file and does not wait between tries.
class ControlPlaneTest : public PeerTestSuite<AWSPeer> {
 public:
  static void SetUpTestSuite() { startPeer(); }

 protected:
  void SetUp() override;

  /// A request path with other credentials, logging into the same file.
  std::shared_ptr<const AWSHTTP> httpWith(const AWSCredentials& credentials);

  /// Every request the peer received in this test; fails the test when one was not signed
  /// correctly.
  std::vector<RecordedRequest> signedRequests();

  /// A scripted 200 reply with this body for the next request matching `match`.
  void scriptReply(nlohmann::json match, const std::string& body, nlohmann::json headers = nlohmann::json::object(),
                   int status = 200);
  /// A scripted AWS error reply, in the service's own shape, for the next request matching `match`.
  void scriptError(nlohmann::json match, int status, const std::string& code, const std::string& message = "refused");

  /// The activity log written so far.
  std::string logText() const;

  TemporaryFolder folder_;
  ActivityLog log_{folder_ / "activity.log"};
  std::shared_ptr<const AWSHTTP> http_{httpWith(peer_->credentials())};
};

/// Runs `call` and returns the `AWSError` it throws; fails the test when it throws none.
template <typename Call>
AWSError thrownAWSError(Call&& call) {
  try {
    call();
  } catch (const AWSError& error) {
    return error;
  }
  ADD_FAILURE() << "no AWSError was thrown";
  return AWSError(0, "", "");
}

}  // namespace zephalt::test
