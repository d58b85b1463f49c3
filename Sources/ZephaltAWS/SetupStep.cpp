#include "ZephaltAWS/SetupStep.h"

namespace zephalt {

std::string_view rawValue(SetupStep step) {
  switch (step) {
    case SetupStep::identity:
      return "identity";
    case SetupStep::bucket:
      return "bucket";
    case SetupStep::blockPublicAccess:
      return "blockPublicAccess";
    case SetupStep::encryption:
      return "encryption";
    case SetupStep::lifecycle:
      return "lifecycle";
    case SetupStep::cloudFront:
      return "cloudFront";
    case SetupStep::bucketPolicy:
      return "bucketPolicy";
    case SetupStep::budget:
      return "budget";
    case SetupStep::limitedUser:
      return "limitedUser";
    case SetupStep::accessKey:
      return "accessKey";
  }
  return "?";  // not reached: every case returns above
}

std::optional<SetupStep> setupStepFromRawValue(std::string_view text) {
  for (const SetupStep step : allSetupSteps)
    if (rawValue(step) == text) return step;
  return std::nullopt;
}

}  // namespace zephalt
