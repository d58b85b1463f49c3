#include <gtest/gtest.h>

#include <vector>

#include "ZephaltAWS/SetupResult.h"
#include "ZephaltAWS/SetupStep.h"
#include "ZephaltCore/Json.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

TEST(SetupStep, RunOrderAndTextForms) {
  const std::vector<std::string_view> names{"identity",    "bucket",     "blockPublicAccess", "encryption",
                                            "lifecycle",   "cloudFront", "bucketPolicy",      "budget",
                                            "limitedUser", "accessKey"};
  ASSERT_EQ(allSetupSteps.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rawValue(allSetupSteps[i]), names[i]);
    EXPECT_EQ(setupStepFromRawValue(names[i]), allSetupSteps[i]);
  }
  for (const std::string_view other : {"", "Identity", "access-key", "accessKey ", "bucketpolicy"})
    EXPECT_EQ(setupStepFromRawValue(other), std::nullopt) << other;
}

const SetupResult withCloudFront{.accountID = "111122223333",
                                 .bucket = "zephalt-111122223333-abcdef",
                                 .region = "us-east-1",
                                 .cloudFrontDomain = "d1.cloudfront.net",
                                 .cloudFrontKeyPairID = "K2JCJMDEHXQW5F",
                                 .limitedUserName = "zephalt-abcdef"};

TEST(SetupResult, JSONKeysInFieldOrderWithOptionalsLeftOutWhenAbsent) {
  EXPECT_EQ(withCloudFront.toJSON().dump(),
            R"({"accountID":"111122223333","bucket":"zephalt-111122223333-abcdef","region":"us-east-1",)"
            R"("cloudFrontDomain":"d1.cloudfront.net","cloudFrontKeyPairID":"K2JCJMDEHXQW5F",)"
            R"("limitedUserName":"zephalt-abcdef"})");
  SetupResult without = withCloudFront;
  without.cloudFrontDomain.reset();
  without.cloudFrontKeyPairID.reset();
  EXPECT_EQ(without.toJSON().dump(),
            R"({"accountID":"111122223333","bucket":"zephalt-111122223333-abcdef","region":"us-east-1",)"
            R"("limitedUserName":"zephalt-abcdef"})");
  for (const SetupResult& result : {withCloudFront, without})
    EXPECT_EQ(SetupResult::fromJSON(nlohmann::json::parse(result.toJSON().dump())), result);
}

TEST(SetupResult, ReadingIgnoresUnknownKeysAndTakesNullAsAbsent) {
  const auto json = nlohmann::json::parse(
      R"({"limitedUserName":"zephalt-x","region":"eu-west-1","bucket":"x","accountID":"","extra":[1],)"
      R"("cloudFrontDomain":null})");
  EXPECT_EQ(SetupResult::fromJSON(json), (SetupResult{.accountID = "",
                                                      .bucket = "x",
                                                      .region = "eu-west-1",
                                                      .cloudFrontDomain = std::nullopt,
                                                      .cloudFrontKeyPairID = std::nullopt,
                                                      .limitedUserName = "zephalt-x"}));
}

TEST(SetupResult, ReadingNamesAMissingOrMistypedKey) {
  const auto full = nlohmann::json::parse(withCloudFront.toJSON().dump());
  for (const char* key : {"accountID", "bucket", "region", "limitedUserName"}) {
    auto missing = full;
    missing.erase(key);
    try {
      SetupResult::fromJSON(missing);
      ADD_FAILURE() << key << " may not be missing";
    } catch (const JsonShapeError& error) {
      EXPECT_EQ(error.key(), key);
    }
  }
  for (const char* key : {"bucket", "cloudFrontKeyPairID"}) {
    auto mistyped = full;
    mistyped[key] = 7;
    EXPECT_THROW(SetupResult::fromJSON(mistyped), JsonShapeError) << key;
  }
  EXPECT_THROW(SetupResult::fromJSON(nlohmann::json::array()), JsonShapeError);
}

}  // namespace
}  // namespace zephalt
