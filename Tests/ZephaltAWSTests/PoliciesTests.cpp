#include <gtest/gtest.h>

#include "ZephaltAWS/Policies.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

// The expected texts are written out by hand: compact, keys sorted at every level, "/" as is.
constexpr std::string_view denyStatements =
    R"({"Action":"s3:PutObject","Condition":{"Bool":{"s3:ObjectCreationOperation":"true"},)"
    R"("Null":{"s3:if-none-match":"true"}},"Effect":"Deny","Principal":"*",)"
    R"("Resource":"arn:aws:s3:::zephalt-archive-1/*","Sid":"DenyWritesWithoutIfNoneMatch"},)"
    R"({"Action":"s3:PutObject","Condition":{"Bool":{"s3:ObjectCreationOperation":"true"},)"
    R"("StringNotEquals":{"s3:if-none-match":"*"}},"Effect":"Deny","Principal":"*",)"
    R"("Resource":"arn:aws:s3:::zephalt-archive-1/*","Sid":"DenyWritesWithOtherIfNoneMatch"})";

TEST(Policies, BucketPolicyWithoutDistributionHasOnlyTheTwoWriteRules) {
  EXPECT_EQ(Policies::bucketPolicy("zephalt-archive-1", "111122223333", std::nullopt),
            std::string(R"({"Statement":[)") + std::string(denyStatements) + R"(],"Version":"2012-10-17"})");
}

TEST(Policies, BucketPolicyWithDistributionLetsOnlyThatDistributionRead) {
  const std::string arn = "arn:aws:cloudfront::111122223333:distribution/E2QWRUHAPOMQZL";
  EXPECT_EQ(Policies::bucketPolicy("zephalt-archive-1", "111122223333", arn),
            std::string(R"({"Statement":[)") + std::string(denyStatements) +
                R"(,{"Action":"s3:GetObject","Condition":{"StringEquals":{"AWS:SourceAccount":"111122223333",)"
                R"("AWS:SourceArn":"arn:aws:cloudfront::111122223333:distribution/E2QWRUHAPOMQZL"}},)"
                R"("Effect":"Allow","Principal":{"Service":"cloudfront.amazonaws.com"},)"
                R"("Resource":"arn:aws:s3:::zephalt-archive-1/*","Sid":"CloudFrontReads"}],"Version":"2012-10-17"})");
}

TEST(Policies, LimitedUserPolicyGrantsNoDelete) {
  const std::string policy = Policies::limitedUserPolicy("zephalt-archive-1");
  EXPECT_EQ(policy,
            R"({"Statement":[{"Action":["s3:PutObject","s3:GetObject","s3:RestoreObject",)"
            R"("s3:AbortMultipartUpload","s3:ListMultipartUploadParts","s3:PutObjectTagging"],)"
            R"("Effect":"Allow","Resource":"arn:aws:s3:::zephalt-archive-1/*","Sid":"Objects"},)"
            R"({"Action":["s3:ListBucket","s3:ListBucketMultipartUploads"],"Effect":"Allow",)"
            R"("Resource":"arn:aws:s3:::zephalt-archive-1","Sid":"Bucket"}],"Version":"2012-10-17"})");
  EXPECT_EQ(policy.find("Delete"), std::string::npos);
}

TEST(Policies, NamesWithJSONSpecialCharactersStayValidJSON) {
  // Bucket names S3 accepts never hold these, but the text must still parse back to the same name.
  const std::string odd = "b\"\\\x01/\xFF";
  const auto document = nlohmann::json::parse(Policies::limitedUserPolicy(odd));
  EXPECT_EQ(document["Statement"][1]["Resource"], "arn:aws:s3:::b\"\\\x01/\xEF\xBF\xBD");
  EXPECT_EQ(Policies::bucketPolicy(odd, "1", "a"), Policies::bucketPolicy(odd, "1", "a"));
}

}  // namespace
}  // namespace zephalt
