#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace zephalt {

/// What a completed account setup leaves for the rest of the application to keep (the storage
/// service stores it in its account file). A plain value.
struct SetupResult {
  /// The AWS account ID; empty when the identity step was skipped.
  std::string accountID;
  /// The archive bucket's name; empty when the bucket step was skipped.
  std::string bucket;
  /// The region of the request path's endpoints.
  std::string region;
  /// The download distribution's domain; absent when CloudFront was skipped or refused.
  std::optional<std::string> cloudFrontDomain;
  /// The CloudFront public key ID whose private half the Keychain holds; absent exactly when
  /// `cloudFrontDomain` is.
  std::optional<std::string> cloudFrontKeyPairID;
  /// The limited IAM user: "zephalt-" and the last 6 characters of the bucket name.
  std::string limitedUserName;

  bool operator==(const SetupResult&) const = default;

  /// The JSON object with the field names as keys, in declaration order; the two optional keys
  /// are left out when absent.
  nlohmann::ordered_json toJSON() const;

  /// Reads that form. Every key except the two optional ones is required and must be text (a
  /// present optional key must be text or null); unknown keys are ignored. Throws
  /// `JsonShapeError` naming the key otherwise.
  static SetupResult fromJSON(const nlohmann::json& json);
};

}  // namespace zephalt
