#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ControlPlaneTestSupport.h"
#include "ZephaltAWS/CloudFrontClient.h"
#include "ZephaltAWS/CloudFrontDocuments.h"

namespace zephalt {
namespace {

using test::ControlPlaneTest;
using test::thrownAWSError;
using testing::MatchesRegex;

constexpr const char* publicKeyPEMText =
    "-----BEGIN PUBLIC KEY-----\nMIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA\n-----END PUBLIC KEY-----\n";
constexpr const char* ns = R"( xmlns="http://cloudfront.amazonaws.com/doc/2020-05-31/")";
// A fresh random UUID in upper case, as caller references are.
constexpr const char* uuidPattern = "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}";

TEST(CloudFrontDocumentsTest, BodiesAreExactPlainXMLWithEscapedNames) {
  EXPECT_EQ(CloudFrontDocuments::publicKeyConfig("REF", R"(a&b<c>"d'e)", "-----A-----\nx&y\n"),
            std::string("<PublicKeyConfig") + ns +
                R"(><CallerReference>REF</CallerReference><Name>a&amp;b&lt;c&gt;&quot;d'e</Name>)"
                "<EncodedKey>-----A-----\nx&amp;y\n</EncodedKey><Comment>Zephalt</Comment></PublicKeyConfig>");
  EXPECT_EQ(
      CloudFrontDocuments::keyGroupConfig("g&1", {"K2", "K1"}),
      std::string("<KeyGroupConfig") + ns +
          "><Name>g&amp;1</Name><Items><PublicKey>K2</PublicKey><PublicKey>K1</PublicKey></Items></KeyGroupConfig>");
  EXPECT_EQ(CloudFrontDocuments::keyGroupConfig("g", {}),
            std::string("<KeyGroupConfig") + ns + "><Name>g</Name><Items></Items></KeyGroupConfig>");
  EXPECT_EQ(CloudFrontDocuments::originAccessControlConfig("<oac>"),
            std::string("<OriginAccessControlConfig") + ns +
                "><Name>&lt;oac&gt;</Name><Description>Zephalt</Description><SigningProtocol>sigv4</SigningProtocol>"
                "<SigningBehavior>always</SigningBehavior><OriginAccessControlOriginType>s3"
                "</OriginAccessControlOriginType></OriginAccessControlConfig>");
  EXPECT_EQ(CloudFrontDocuments::distributionConfig("REF", "b.s3.us-east-1.amazonaws.com", "E1", "G1"),
            std::string("<DistributionConfig") + ns +
                "><CallerReference>REF</CallerReference><Comment>Zephalt</Comment><Enabled>true</Enabled>"
                "<PriceClass>PriceClass_100</PriceClass><Origins><Quantity>1</Quantity><Items><Origin>"
                "<Id>zephalt-s3</Id><DomainName>b.s3.us-east-1.amazonaws.com</DomainName><S3OriginConfig>"
                "<OriginAccessIdentity></OriginAccessIdentity></S3OriginConfig><OriginAccessControlId>E1"
                "</OriginAccessControlId></Origin></Items></Origins><DefaultCacheBehavior><TargetOriginId>zephalt-s3"
                "</TargetOriginId><ViewerProtocolPolicy>https-only</ViewerProtocolPolicy><TrustedKeyGroups>"
                "<Enabled>true</Enabled><Quantity>1</Quantity><Items><KeyGroup>G1</KeyGroup></Items>"
                "</TrustedKeyGroups><CachePolicyId>658327ea-f89d-4fab-a63d-7e88639e58f6</CachePolicyId>"
                "</DefaultCacheBehavior></DistributionConfig>");
}

class CloudFrontClientTest : public ControlPlaneTest {
 protected:
  // The caller reference of a recorded body; the tests check that it is a fresh upper-case UUID.
  static std::string callerReference(const test::RecordedRequest& request) {
    const std::string body = request.body.value_or("");
    const std::string open = "<CallerReference>";
    const auto start = body.find(open);
    const auto end = body.find("</CallerReference>");
    if (start == std::string::npos || end == std::string::npos || end < start) return "";
    return body.substr(start + open.size(), end - start - open.size());
  }

  nlohmann::json cloudFront() { return peer_->state().at("cloudfront"); }

  CloudFrontClient cloudFront_{http_};
};

TEST_F(CloudFrontClientTest, CreatesKeysKeyGroupsAccessControlsAndADistribution) {
  const std::string keyName = R"(zephalt & "signing" <key> 'one')";
  const std::string keyID = cloudFront_.createPublicKey(keyName, publicKeyPEMText);
  const std::string groupID = cloudFront_.createKeyGroup("zephalt-group", {keyID});
  const std::string oacID = cloudFront_.createOriginAccessControl("zephalt-oac");
  const CloudFrontDistribution created =
      cloudFront_.createDistribution("archive.s3.us-east-1.amazonaws.com", oacID, groupID);

  const auto requests = signedRequests();
  ASSERT_EQ(requests.size(), 4U);
  const std::vector<std::string> paths = {"/2020-05-31/public-key", "/2020-05-31/key-group",
                                          "/2020-05-31/origin-access-control", "/2020-05-31/distribution"};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].url, paths[i]);
    EXPECT_EQ(requests[i].header("Content-Type"), "application/xml");
    EXPECT_NE(requests[i].header("Authorization")->find("/us-east-1/cloudfront/aws4_request"), std::string::npos);
  }
  const std::string keyReference = callerReference(requests[0]);
  EXPECT_THAT(keyReference, MatchesRegex(uuidPattern));
  EXPECT_EQ(requests[0].body, CloudFrontDocuments::publicKeyConfig(keyReference, keyName, publicKeyPEMText));
  EXPECT_EQ(requests[1].body, CloudFrontDocuments::keyGroupConfig("zephalt-group", {keyID}));
  EXPECT_EQ(requests[2].body, CloudFrontDocuments::originAccessControlConfig("zephalt-oac"));
  const std::string distributionReference = callerReference(requests[3]);
  EXPECT_THAT(distributionReference, MatchesRegex(uuidPattern));
  EXPECT_NE(distributionReference, keyReference);
  EXPECT_EQ(requests[3].body, CloudFrontDocuments::distributionConfig(
                                  distributionReference, "archive.s3.us-east-1.amazonaws.com", oacID, groupID));

  // The peer read the escaped name back to the original text.
  EXPECT_EQ(cloudFront().at("publicKeys").at(keyID).at("name"), keyName);
  // Line breaks kept (the peer trims the final one, as it trims every text).
  EXPECT_EQ(cloudFront().at("publicKeys").at(keyID).at("encodedKey"),
            "-----BEGIN PUBLIC KEY-----\nMIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA\n-----END PUBLIC KEY-----");

  EXPECT_FALSE(created.id.empty());
  EXPECT_EQ(created.arn, "arn:aws:cloudfront::111122223333:distribution/" + created.id);
  EXPECT_TRUE(created.domainName.ends_with(".cloudfront.net")) << created.domainName;
  EXPECT_EQ(created.originDomains, std::vector<std::string>{"archive.s3.us-east-1.amazonaws.com"});

  EXPECT_EQ(cloudFront_.keyGroupID("zephalt-group"), groupID);
  EXPECT_EQ(cloudFront_.keyGroupID("zephalt"), std::nullopt);
  EXPECT_EQ(cloudFront_.originAccessControlIDs("zephalt-oac"), std::vector<std::string>{oacID});
  EXPECT_EQ(cloudFront_.originAccessControlIDs("other"), std::vector<std::string>{});
  EXPECT_EQ(cloudFront_.distributions(), std::vector<CloudFrontDistribution>{created});
}

TEST_F(CloudFrontClientTest, KeyGroupRewritesCarryTheETagAndReturnTheDroppedKeys) {
  const std::string k1 = cloudFront_.createPublicKey("k1", publicKeyPEMText);
  const std::string k2 = cloudFront_.createPublicKey("k2", publicKeyPEMText);
  const std::string k3 = cloudFront_.createPublicKey("k3", publicKeyPEMText);
  const std::string group = cloudFront_.createKeyGroup("group", {k1, k2});
  const std::string groupETag = cloudFront().at("keyGroups").at(group).at("etag");
  peer_->clearRequests();

  EXPECT_EQ(cloudFront_.replaceKeyGroupKeys(group, "group", {k2, k3}), std::vector<std::string>{k1});
  const auto requests = signedRequests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].url, "/2020-05-31/key-group/" + group + "/config");
  EXPECT_EQ(requests[1].method, "PUT");
  EXPECT_EQ(requests[1].url, "/2020-05-31/key-group/" + group);
  EXPECT_EQ(requests[1].body, CloudFrontDocuments::keyGroupConfig("group", {k2, k3}));
  EXPECT_EQ(requests[1].header("If-Match"), groupETag);
  EXPECT_EQ(requests[1].status, 200);
  EXPECT_EQ(cloudFront().at("keyGroups").at(group).at("keys"), (nlohmann::json{k2, k3}));

  EXPECT_EQ(cloudFront_.replaceKeyGroupKeys(group, "group", {k2, k3}), std::vector<std::string>{});
  EXPECT_EQ(cloudFront_.replaceKeyGroupKeys(group, "group", {k1}), (std::vector<std::string>{k2, k3}));

  const std::string keyETag = cloudFront().at("publicKeys").at(k3).at("etag");
  peer_->clearRequests();
  cloudFront_.deletePublicKey(k3);
  const auto deletion = signedRequests();
  ASSERT_EQ(deletion.size(), 2U);
  EXPECT_EQ(deletion[0].method, "GET");
  EXPECT_EQ(deletion[0].url, "/2020-05-31/public-key/" + k3);
  EXPECT_EQ(deletion[1].method, "DELETE");
  EXPECT_EQ(deletion[1].url, "/2020-05-31/public-key/" + k3);
  EXPECT_EQ(deletion[1].header("If-Match"), keyETag);
  EXPECT_EQ(deletion[1].status, 204);
  EXPECT_FALSE(cloudFront().at("publicKeys").contains(k3));
}

TEST_F(CloudFrontClientTest, AStaleOrMissingETagIsSentAsItCameAndTheRefusalPassedOn) {
  const std::string key = cloudFront_.createPublicKey("k", publicKeyPEMText);
  const std::string group = cloudFront_.createKeyGroup("group", {key});
  const std::string config = std::string("<KeyGroupConfig") + ns + "><Name>group</Name><Items><PublicKey>" + key +
                             "</PublicKey></Items></KeyGroupConfig>";
  peer_->clearRequests();

  scriptReply({{"method", "GET"}, {"pathPrefix", "/2020-05-31/key-group/"}}, config, {{"ETag", "STALE"}});
  EXPECT_EQ(thrownAWSError([&] { cloudFront_.replaceKeyGroupKeys(group, "group", {}); }).code(), "PreconditionFailed");
  scriptReply({{"method", "GET"}, {"pathPrefix", "/2020-05-31/key-group/"}}, config);
  EXPECT_EQ(thrownAWSError([&] { cloudFront_.replaceKeyGroupKeys(group, "group", {}); }).code(),
            "InvalidIfMatchVersion");
  scriptReply({{"method", "GET"}, {"pathPrefix", "/2020-05-31/public-key/"}}, "<PublicKey/>");
  EXPECT_EQ(thrownAWSError([&] { cloudFront_.deletePublicKey(key); }).code(), "InvalidIfMatchVersion");

  const auto requests = signedRequests();
  ASSERT_EQ(requests.size(), 6U);
  EXPECT_EQ(requests[1].header("If-Match"), "STALE");
  EXPECT_EQ(requests[3].header("If-Match"), "");
  EXPECT_EQ(requests[5].header("If-Match"), "");
  EXPECT_EQ(cloudFront().at("keyGroups").at(group).at("keys"), (nlohmann::json{key}));
}

TEST_F(CloudFrontClientTest, ListingsTolerateMissingElements) {
  const auto keyGroups = [](const std::string& items) {
    return "<KeyGroupList><Quantity>0</Quantity>" + items + "</KeyGroupList>";
  };
  const auto summary = [](const std::string& id, const std::string& name) {
    return "<KeyGroupSummary><KeyGroup>" + id + "<KeyGroupConfig><Name>" + name +
           "</Name></KeyGroupConfig></KeyGroup></KeyGroupSummary>";
  };
  const std::vector<std::pair<std::string, std::optional<std::string>>> groupCases = {
      {keyGroups(""), std::nullopt},
      {keyGroups("<Items>" + summary("<Id>G1</Id>", "g") + summary("<Id>G2</Id>", "g") + "</Items>"), "G1"},
      {keyGroups("<Items><KeyGroupSummary><Other/></KeyGroupSummary>" + summary("<Id>G3</Id>", "g") + "</Items>"),
       "G3"},
      {keyGroups("<Items>" + summary("", "g") + summary("<Id>G4</Id>", "g") + "</Items>"), std::nullopt},
      {keyGroups("<Items>" + summary("<Id>G5</Id>", "g2") + "</Items>"), std::nullopt},
  };
  for (const auto& [reply, id] : groupCases) {
    scriptReply({{"path", "/2020-05-31/key-group"}}, reply);
    EXPECT_EQ(cloudFront_.keyGroupID("g"), id) << reply;
  }

  scriptReply({{"path", "/2020-05-31/distribution"}}, "<DistributionList><Quantity>0</Quantity></DistributionList>");
  EXPECT_EQ(cloudFront_.distributions(), std::vector<CloudFrontDistribution>{});
  scriptReply({{"path", "/2020-05-31/distribution"}},
              "<DistributionList><Items><DistributionSummary><Id>E1</Id><Comment>c</Comment></DistributionSummary>"
              "<DistributionSummary><Id>E2</Id><ARN>arn:2</ARN><DomainName>d2.cloudfront.net</DomainName><Origins>"
              "<Quantity>3</Quantity><Items><Origin><Id>a</Id><DomainName>a.s3</DomainName></Origin><Origin><Id>b</Id>"
              "</Origin><Origin><DomainName>c.s3</DomainName></Origin></Items></Origins></DistributionSummary>"
              "<Other/></Items></DistributionList>");
  EXPECT_EQ(cloudFront_.distributions(),
            (std::vector<CloudFrontDistribution>{{"E1", "", "", {}},
                                                 {"E2", "arn:2", "d2.cloudfront.net", {"a.s3", "c.s3"}}}));

  scriptReply({{"path", "/2020-05-31/origin-access-control"}},
              "<OriginAccessControlList><Items><OriginAccessControlSummary><Id>O1</Id><Name>oac</Name>"
              "</OriginAccessControlSummary><OriginAccessControlSummary><Name>oac</Name></OriginAccessControlSummary>"
              "<OriginAccessControlSummary><Id>O2</Id><Name>other</Name></OriginAccessControlSummary>"
              "<OriginAccessControlSummary><Id>O3</Id><Name>oac</Name></OriginAccessControlSummary></Items>"
              "</OriginAccessControlList>");
  EXPECT_EQ(cloudFront_.originAccessControlIDs("oac"), (std::vector<std::string>{"O1", "O3"}));
  scriptReply({{"path", "/2020-05-31/origin-access-control"}}, "<OriginAccessControlList/>");
  EXPECT_EQ(cloudFront_.originAccessControlIDs("oac"), std::vector<std::string>{});
  signedRequests();
}

TEST_F(CloudFrontClientTest, ACreateReplyWithoutAnIdFailsWithMissingId) {
  const AWSError missing(200, "MissingId", "CloudFront returned no Id");
  const std::vector<std::function<void()>> creates = {
      [&] { cloudFront_.createPublicKey("k", publicKeyPEMText); },
      [&] { cloudFront_.createKeyGroup("g", {}); },
      [&] { cloudFront_.createOriginAccessControl("o"); },
      [&] { cloudFront_.createDistribution("b.s3", "O", "G"); },
  };
  for (const std::string& reply :
       {std::string("<PublicKey><Id></Id></PublicKey>"), std::string("<X><Name>n</Name></X>"), std::string("")}) {
    for (const auto& create : creates) {
      scriptReply({{"method", "POST"}}, reply, nlohmann::json::object(), 201);
      EXPECT_EQ(thrownAWSError(create), missing) << reply;
    }
  }
  // The first Id in document order counts, even when nested.
  scriptReply({{"method", "POST"}},
              "<Distribution><Config><Id>E9</Id></Config><DomainName>d9</DomainName></Distribution>",
              nlohmann::json::object(), 201);
  EXPECT_EQ(cloudFront_.createDistribution("b.s3", "O", "G"), (CloudFrontDistribution{"E9", "", "d9", {"b.s3"}}));
  signedRequests();
}

}  // namespace
}  // namespace zephalt
