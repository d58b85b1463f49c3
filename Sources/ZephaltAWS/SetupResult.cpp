#include "ZephaltAWS/SetupResult.h"

#include "ZephaltCore/Json.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace {

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key) {
  if (!strictjson::has(object, key)) return std::nullopt;
  return strictjson::string(object, key);
}

}  // namespace

nlohmann::ordered_json SetupResult::toJSON() const {
  nlohmann::ordered_json json{{"accountID", accountID}, {"bucket", bucket}, {"region", region}};
  if (cloudFrontDomain) json["cloudFrontDomain"] = *cloudFrontDomain;
  if (cloudFrontKeyPairID) json["cloudFrontKeyPairID"] = *cloudFrontKeyPairID;
  json["limitedUserName"] = limitedUserName;
  return json;
}

SetupResult SetupResult::fromJSON(const nlohmann::json& json) {
  strictjson::object(json, "setup result");
  return SetupResult{
      .accountID = strictjson::string(json, "accountID"),
      .bucket = strictjson::string(json, "bucket"),
      .region = strictjson::string(json, "region"),
      .cloudFrontDomain = optionalString(json, "cloudFrontDomain"),
      .cloudFrontKeyPairID = optionalString(json, "cloudFrontKeyPairID"),
      .limitedUserName = strictjson::string(json, "limitedUserName"),
  };
}

}  // namespace zephalt
