#include <gtest/gtest.h>

#include "ZephaltAWS/AWSEndpoints.h"

namespace zephalt {
namespace {

TEST(AWSEndpoints, PublicEndpointsOfARegion) {
  const AWSEndpoints endpoints = AWSEndpoints::aws("eu-central-1");
  EXPECT_EQ(endpoints.region, "eu-central-1");
  EXPECT_EQ(endpoints.s3.string(), "https://s3.eu-central-1.amazonaws.com");
  EXPECT_EQ(endpoints.sts.string(), "https://sts.eu-central-1.amazonaws.com");
  EXPECT_EQ(endpoints.iam.string(), "https://iam.amazonaws.com");
  EXPECT_EQ(endpoints.cloudFront.string(), "https://cloudfront.amazonaws.com");
  EXPECT_EQ(endpoints.budgets.string(), "https://budgets.amazonaws.com");
  EXPECT_FALSE(endpoints.s3PathStyle);
  EXPECT_THROW(AWSEndpoints::aws("no region"), std::invalid_argument);
}

TEST(AWSEndpoints, LocalPutsEveryServiceOnOneServer) {
  const AWSEndpoints endpoints = AWSEndpoints::local("http://127.0.0.1:4567");
  EXPECT_EQ(endpoints.region, "us-east-1");
  EXPECT_TRUE(endpoints.s3PathStyle);
  for (const URL* url : {&endpoints.s3, &endpoints.iam, &endpoints.sts, &endpoints.cloudFront, &endpoints.budgets})
    EXPECT_EQ(url->string(), "http://127.0.0.1:4567");
}

TEST(AWSEndpoints, GlobalServicesSignInUSEast1) {
  const AWSEndpoints endpoints = AWSEndpoints::aws("eu-west-2");
  EXPECT_EQ(endpoints.signingRegion("cloudfront"), "us-east-1");
  EXPECT_EQ(endpoints.signingRegion("iam"), "us-east-1");
  EXPECT_EQ(endpoints.signingRegion("budgets"), "us-east-1");
  EXPECT_EQ(endpoints.signingRegion("s3"), "eu-west-2");
  EXPECT_EQ(endpoints.signingRegion("sts"), "eu-west-2");
}

TEST(AWSEndpoints, ObjectAndBucketURLs) {
  const AWSEndpoints hosted = AWSEndpoints::aws("us-east-1");
  const AWSEndpoints local = AWSEndpoints::local("http://127.0.0.1:4567/ignored");
  struct Case {
    const AWSEndpoints* endpoints;
    std::optional<std::string_view> key;
    std::optional<std::string_view> query;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {&hosted, "a b/c", std::nullopt, "https://b.s3.us-east-1.amazonaws.com/a%20b/c"},
      {&hosted, std::nullopt, std::nullopt, "https://b.s3.us-east-1.amazonaws.com/"},
      {&hosted, std::nullopt, "list-type=2&prefix=a%2Fb",
       "https://b.s3.us-east-1.amazonaws.com/?list-type=2&prefix=a%2Fb"},
      {&local, "a b/c", std::nullopt, "http://127.0.0.1:4567/b/a%20b/c"},
      {&local, std::nullopt, std::nullopt, "http://127.0.0.1:4567/b"},
      {&local, "archives/x/ä+&.zip", "uploads", "http://127.0.0.1:4567/b/archives/x/%C3%A4%2B%26.zip?uploads"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.endpoints->s3URL("b", c.key, c.query).string(), c.expected);
}

// "my.bucket.s3.us-east-1.amazonaws.com" is not covered by the certificate for
// "*.s3.us-east-1.amazonaws.com", so a dotted name must never become part of the host.
TEST(AWSEndpoints, DottedBucketNamesArePathStyle) {
  const AWSEndpoints hosted = AWSEndpoints::aws("us-east-1");
  EXPECT_EQ(hosted.s3URL("zephalt-1-my.bucket", "a b").string(),
            "https://s3.us-east-1.amazonaws.com/zephalt-1-my.bucket/a%20b");
  EXPECT_EQ(hosted.s3URL("my.bucket", std::nullopt, "tagging").string(),
            "https://s3.us-east-1.amazonaws.com/my.bucket?tagging");
}

}  // namespace
}  // namespace zephalt
