#include "Support/AWS/AWSPeer.h"

#include "ZephaltAWS/CurlHTTPTransport.h"

namespace zephalt::test {

namespace {

const char* name(AWSPeer::RestoreState state) {
  switch (state) {
    case AWSPeer::RestoreState::inProgress:
      return "inProgress";
    case AWSPeer::RestoreState::available:
      return "available";
    case AWSPeer::RestoreState::none:
      return "none";
  }
  return "none";
}

}  // namespace

AWSPeer::AWSPeer(bool tls) : TestPeer("aws-peer.js", tls) {}

AWSCredentials AWSPeer::credentials() const {
  return AWSCredentials{.accessKeyID = info().at("accessKeyId"), .secretAccessKey = info().at("secretAccessKey")};
}

void AWSPeer::addCredentials(const AWSCredentials& credentials, bool expired) {
  nlohmann::json body = {
      {"accessKeyId", credentials.accessKeyID}, {"secretAccessKey", credentials.secretAccessKey}, {"expired", expired}};
  if (credentials.sessionToken) body["sessionToken"] = *credentials.sessionToken;
  admin("POST", "credentials", body);
}

void AWSPeer::createBucket(const std::string& bucket) { admin("POST", "bucket", nlohmann::json{{"name", bucket}}); }

void AWSPeer::setRestore(const std::string& bucket, const std::string& key, RestoreState state,
                         std::optional<Date> expiry) {
  nlohmann::json body = {{"bucket", bucket}, {"key", key}, {"state", name(state)}};
  if (expiry) {
    body["expiry"] = std::chrono::duration_cast<std::chrono::milliseconds>(expiry->time_since_epoch()).count();
  }
  admin("POST", "restore", body);
}

nlohmann::json AWSPeer::restores() { return admin("GET", "restores"); }

nlohmann::json AWSPeer::uploads() { return admin("GET", "uploads"); }

std::optional<std::string> AWSPeer::bucketConfig(const std::string& bucket, const std::string& config) {
  const auto reply = admin("POST", "bucket-config", nlohmann::json{{"bucket", bucket}, {"name", config}});
  if (reply.at("document").is_null()) return std::nullopt;
  return reply.at("document").get<std::string>();
}

void AWSPeer::setListPartsPageSize(int parts) { admin("POST", "s3", nlohmann::json{{"listPartsPageSize", parts}}); }

nlohmann::json AWSPeer::state() { return admin("GET", "state"); }

void AWSPeer::setState(const nlohmann::json& fields) { admin("POST", "state", fields); }

std::shared_ptr<const AWSHTTP> requestPathWithoutPauses(const AWSCredentials& credentials,
                                                        const AWSEndpoints& endpoints, ActivityLog& log) {
  return std::make_shared<const AWSHTTP>(
      credentials, endpoints, CurlHTTPTransport::shared(), log,
      AWSHTTP::Timing{[](std::chrono::microseconds, const std::stop_token&) {}, currentDate});
}

}  // namespace zephalt::test
