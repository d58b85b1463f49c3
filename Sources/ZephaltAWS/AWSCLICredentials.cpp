// Reading the credential export of the AWS command-line tool.

#include "ZephaltAWS/AWSCLI.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace {

/// The text of an optional member; absent when missing or null, badCredentials when not a text.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw AWSCLIError::badCredentials();
  return found->get<std::string>();
}

std::string requiredText(const nlohmann::json& object, const char* key) {
  auto text = optionalText(object, key);
  if (!text) throw AWSCLIError::badCredentials();
  return *text;
}

}  // namespace

AWSCredentials AWSCLI::parseCredentials(std::string_view data) {
  nlohmann::json document = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) throw AWSCLIError::badCredentials();
  AWSCredentials credentials;
  credentials.accessKeyID = requiredText(document, "AccessKeyId");
  credentials.secretAccessKey = requiredText(document, "SecretAccessKey");
  credentials.sessionToken = optionalText(document, "SessionToken");
  if (auto expiration = optionalText(document, "Expiration")) credentials.expiration = dateFromISO8601(*expiration);
  return credentials;
}

}  // namespace zephalt
