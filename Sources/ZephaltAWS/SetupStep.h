#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zephalt {

/// The ten steps of account setup, declared in the order a run performs them. Each step's text
/// form (its "raw value", used in log lines) is its case name.
enum class SetupStep {
  identity,           ///< learn the account ID
  bucket,             ///< find, adopt or create the archive bucket
  blockPublicAccess,  ///< the bucket's public access block
  encryption,         ///< the bucket's default encryption
  lifecycle,          ///< the bucket's clean-up rule for abandoned multipart uploads
  cloudFront,         ///< the CloudFront signing key and distribution
  bucketPolicy,       ///< the write-once bucket policy
  budget,             ///< the monthly cost budget with its e-mail alert
  limitedUser,        ///< the limited IAM user and its inline policy
  accessKey,          ///< the limited user's fresh access key
};

/// Every step, in run order.
inline constexpr std::array<SetupStep, 10> allSetupSteps{
    SetupStep::identity,    SetupStep::bucket,     SetupStep::blockPublicAccess, SetupStep::encryption,
    SetupStep::lifecycle,   SetupStep::cloudFront, SetupStep::bucketPolicy,      SetupStep::budget,
    SetupStep::limitedUser, SetupStep::accessKey};

/// The step's text form: its case name, e.g. "blockPublicAccess".
std::string_view rawValue(SetupStep step);

/// The step whose text form is exactly `text`; absent for anything else (case matters).
std::optional<SetupStep> setupStepFromRawValue(std::string_view text);

}  // namespace zephalt
