#include "ControlPlaneTestSupport.h"

#include "ZephaltCore/Files.h"

namespace zephalt::test {

void ControlPlaneTest::SetUp() {
  PeerTestSuite::SetUp();
  peer_->admin("DELETE", "state");
}

std::shared_ptr<const AWSHTTP> ControlPlaneTest::httpWith(const AWSCredentials& credentials) {
  return requestPathWithoutPauses(credentials, peer_->endpoints(), log_);
}

std::vector<RecordedRequest> ControlPlaneTest::signedRequests() {
  std::vector<RecordedRequest> requests = peer_->requests();
  for (const RecordedRequest& request : requests)
    EXPECT_EQ(request.signature, "valid") << request.method << " " << request.url;
  return requests;
}

void ControlPlaneTest::scriptReply(nlohmann::json match, const std::string& body, nlohmann::json headers, int status) {
  peer_->script({{"match", std::move(match)}, {"status", status}, {"body", body}, {"headers", std::move(headers)}});
}

void ControlPlaneTest::scriptError(nlohmann::json match, int status, const std::string& code,
                                   const std::string& message) {
  peer_->script({{"match", std::move(match)}, {"status", status}, {"code", code}, {"message", message}});
}

std::string ControlPlaneTest::logText() const {
  const auto file = folder_ / "activity.log";
  return std::filesystem::exists(file) ? readFileContents(file) : std::string();
}

}  // namespace zephalt::test
