#include <gtest/gtest.h>

#include "S3PeerTest.h"
#include "ZephaltAWS/Policies.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt {
namespace {

class S3BucketOperations : public test::S3PeerTest {};

TEST_F(S3BucketOperations, ConfigurationBodiesCarryTheirMD5) {
  const std::string lifecycle =
      "<LifecycleConfiguration><Rule><ID>abandoned uploads – 7 days</ID><Status>Enabled</Status>"
      "</Rule></LifecycleConfiguration>";
  client().putConfig("lifecycle", lifecycle, {});
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[0].url, "/archive?lifecycle");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/xml");
  // Base64 of the MD5 of the UTF-8 bytes (the dash is three of them), from Python's hashlib; the
  // peer checks it too.
  EXPECT_EQ(sent[0].header("Content-MD5"), "yr9KasbtHnDGHvsLTXfNsA==");
  EXPECT_EQ(peer_->bucketConfig("archive", "lifecycle"), lifecycle);
}

TEST_F(S3BucketOperations, PolicyGoesAsJSON) {
  const std::string policy = Policies::bucketPolicy("archive", "111122223333", std::nullopt);
  client().putBucketPolicy(policy, {});
  EXPECT_EQ(requests().at(0).url, "/archive?policy");
  EXPECT_EQ(requests().at(0).header("Content-Type"), "application/json");
  EXPECT_EQ(peer_->bucketConfig("archive", "policy"), policy);
}

TEST_F(S3BucketOperations, CreateWithoutTagsIsOneBodilessPut) {
  const S3Client s3 = client("plain-bucket");
  EXPECT_FALSE(s3.headBucket({}));
  s3.createBucket({}, {});
  auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].method, "PUT");
  EXPECT_EQ(sent[1].url, "/plain-bucket");
  EXPECT_EQ(sent[1].bodyLength, 0);
  EXPECT_EQ(sent[1].headerCount("Content-Type"), 0);
  EXPECT_TRUE(s3.headBucket({}));
  EXPECT_EQ(s3.bucketTags({}), (std::map<std::string, std::string>{}));  // NoSuchTagSet
}

TEST_F(S3BucketOperations, CreateTagsSortedAndEscaped) {
  const S3Client s3 = client("tagged-bucket");
  const std::map<std::string, std::string> tags = {{"zephalt", "archive"}, {"Owner", "Ann & Bob <ab>"}};
  s3.createBucket(tags, {});
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].url, "/tagged-bucket?tagging");
  EXPECT_EQ(sent[1].body,
            "<Tagging><TagSet><Tag><Key>Owner</Key><Value>Ann &amp; Bob &lt;ab&gt;</Value></Tag>"
            "<Tag><Key>zephalt</Key><Value>archive</Value></Tag></TagSet></Tagging>");
  EXPECT_EQ(s3.bucketTags({}), tags);
  const auto names = S3Client::listBuckets(*http(), {});
  EXPECT_NE(std::find(names.begin(), names.end(), "tagged-bucket"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "archive"), names.end());
}

TEST_F(S3BucketOperations, OutsideUSEast1TheBucketNamesItsRegion) {
  AWSEndpoints endpoints = peer_->endpoints();
  endpoints.region = "eu-central-1";
  const S3Client s3(http(endpoints), "frankfurt-bucket");
  EXPECT_EQ(s3.regionalDomain(), "frankfurt-bucket.s3.eu-central-1.amazonaws.com");
  s3.createBucket({}, {});
  EXPECT_EQ(requests().at(0).body,
            "<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
            "<LocationConstraint>eu-central-1</LocationConstraint></CreateBucketConfiguration>");
  EXPECT_EQ(requests().at(0).signature, "valid");
}

TEST_F(S3BucketOperations, AFailedTaggingLeavesTheBucketAndThrows) {
  peer_->script({{"match", {{"method", "PUT"}, {"query", "tagging"}}}, {"status", 400}, {"code", "InvalidTag"}});
  const S3Client s3 = client("half-made");
  EXPECT_THROW(s3.createBucket({{"k", "v"}}, {}), AWSError);
  EXPECT_TRUE(s3.headBucket({}));
}

TEST_F(S3BucketOperations, ListingsReadEveryPage) {
  peer_->script({{"match", {{"method", "GET"}, {"path", "/"}}},
                 {"status", 200},
                 {"body", "<ListAllMyBucketsResult><Owner><ID>1</ID></Owner><Buckets/></ListAllMyBucketsResult>"}});
  EXPECT_TRUE(S3Client::listBuckets(*http(), {}).empty());
  EXPECT_EQ(requests().at(0).url, "/");

  const S3Client s3 = client();
  for (const char* key : {"keys/a", "keys/b b", "other/c"})
    s3.putObject(key, asBytes("x"), "STANDARD", std::nullopt, {});
  EXPECT_EQ(s3.listKeys("keys/", {}), (std::vector<std::string>{"keys/a", "keys/b b"}));

  peer_->clearRequests();
  peer_->script({{{"match", {{"method", "GET"}, {"query", "list-type=2"}}},
                  {"status", 200},
                  {"body",
                   "<ListBucketResult><IsTruncated>true</IsTruncated><Contents><Key>p/1</Key></Contents>"
                   "<NextContinuationToken>t/+=</NextContinuationToken></ListBucketResult>"}},
                 {{"match", {{"method", "GET"}, {"query", "list-type=2"}}},
                  {"status", 200},
                  {"body",
                   "<ListBucketResult><IsTruncated>false</IsTruncated><Contents><Key>p/2</Key></Contents>"
                   "</ListBucketResult>"}}});
  EXPECT_EQ(s3.listKeys("p/", {}), (std::vector<std::string>{"p/1", "p/2"}));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].url, "/archive?list-type=2&prefix=p%2F");
  EXPECT_EQ(sent[1].url, "/archive?list-type=2&prefix=p%2F&continuation-token=t%2F%2B%3D");
}

}  // namespace
}  // namespace zephalt
