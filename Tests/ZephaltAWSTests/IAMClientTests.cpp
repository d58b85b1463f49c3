#include <gtest/gtest.h>

#include "ControlPlaneTestSupport.h"
#include "ZephaltAWS/IAMClient.h"
#include "ZephaltAWS/STSClient.h"

namespace zephalt {
namespace {

using test::ControlPlaneTest;
using test::thrownAWSError;

class IAMClientTest : public ControlPlaneTest {
 protected:
  nlohmann::json user(const std::string& name) { return peer_->state().at("users").at(name); }

  // A CreateAccessKey reply whose AccessKey element holds `children`.
  static std::string accessKeyReply(const std::string& children) {
    return "<CreateAccessKeyResponse xmlns=\"https://iam.amazonaws.com/doc/2010-05-08/\"><CreateAccessKeyResult>" +
           children + "</CreateAccessKeyResult></CreateAccessKeyResponse>";
  }

  IAMClient iam_{http_};
};

TEST_F(IAMClientTest, EnsureUserSendsTagsInKeyOrderAndKeepsAnExistingUser) {
  iam_.ensureUser("zephalt-app", {{"b", "2"}, {"a", "1"}, {"Z", "upper first"}});
  iam_.ensureUser("zephalt-app", {{"a", "changed"}});
  iam_.ensureUser("plain", {});

  const auto requests = signedRequests();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_EQ(requests[0].body,
            "Action=CreateUser&UserName=zephalt-app&Tags.member.1.Key=Z&Tags.member.1.Value=upper%20first"
            "&Tags.member.2.Key=a&Tags.member.2.Value=1&Tags.member.3.Key=b&Tags.member.3.Value=2&Version=2010-05-08");
  EXPECT_EQ(requests[1].status, 409);  // EntityAlreadyExists, taken as success
  EXPECT_EQ(requests[2].body, "Action=CreateUser&UserName=plain&Version=2010-05-08");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_NE(requests[0].header("Authorization")->find("/us-east-1/iam/aws4_request"), std::string::npos);
  EXPECT_EQ(user("zephalt-app").at("tags"), (nlohmann::json{{"Z", "upper first"}, {"a", "1"}, {"b", "2"}}));
}

TEST_F(IAMClientTest, OtherRefusalsArePassedOnWithIAMsNestedCode) {
  const AWSError invalid = thrownAWSError([&] { iam_.ensureUser("a b", {}); });
  EXPECT_EQ(invalid.status(), 400);
  EXPECT_EQ(invalid.code(), "ValidationError");
  EXPECT_EQ(invalid.message(), "The specified value for userName is invalid.");

  EXPECT_EQ(thrownAWSError([&] { iam_.putUserPolicy("nobody", "p", "{}"); }).code(), "NoSuchEntity");
  EXPECT_EQ(thrownAWSError([&] { iam_.accessKeyIDs("nobody"); }).code(), "NoSuchEntity");
  EXPECT_EQ(thrownAWSError([&] { iam_.createAccessKey("nobody"); }).code(), "NoSuchEntity");
  EXPECT_EQ(thrownAWSError([&] { iam_.deleteAccessKey("nobody", "AKIAX"); }).code(), "NoSuchEntity");
  signedRequests();
}

TEST_F(IAMClientTest, PutUserPolicySendsTheDocumentAsOneFormValue) {
  const std::string document =
      R"({"Version": "2012-10-17", "Statement": [{"Effect": "Allow", "Resource": "arn:aws:s3:::b/*"}]})";
  iam_.ensureUser("zephalt-app", {});
  iam_.putUserPolicy("zephalt-app", "zephalt-archive", document);

  EXPECT_EQ(user("zephalt-app").at("policies").at("zephalt-archive"), document);
  EXPECT_EQ(signedRequests().at(1).body,
            "Action=PutUserPolicy&UserName=zephalt-app&PolicyName=zephalt-archive&PolicyDocument="
            "%7B%22Version%22%3A%20%222012-10-17%22%2C%20%22Statement%22%3A%20%5B%7B%22Effect%22%3A%20%22Allow%22%2C"
            "%20%22Resource%22%3A%20%22arn%3Aaws%3As3%3A%3A%3Ab%2F%2A%22%7D%5D%7D&Version=2010-05-08");
}

TEST_F(IAMClientTest, AccessKeysAreListedCreatedAndDeletedAndTheSecretStaysOutOfTheLog) {
  iam_.ensureUser("zephalt-app", {});
  EXPECT_EQ(iam_.accessKeyIDs("zephalt-app"), std::vector<std::string>{});

  const AWSCredentials key = iam_.createAccessKey("zephalt-app");
  EXPECT_FALSE(key.accessKeyID.empty());
  EXPECT_FALSE(key.secretAccessKey.empty());
  EXPECT_EQ(key.sessionToken, std::nullopt);
  EXPECT_EQ(key.expiration, std::nullopt);
  // The new pair signs requests the peer accepts, as the limited user.
  EXPECT_EQ(STSClient(httpWith(key)).callerIdentity().arn, "arn:aws:iam::111122223333:user/zephalt-app");
  EXPECT_EQ(iam_.accessKeyIDs("zephalt-app"), std::vector<std::string>{key.accessKeyID});

  iam_.deleteAccessKey("zephalt-app", key.accessKeyID);
  EXPECT_EQ(iam_.accessKeyIDs("zephalt-app"), std::vector<std::string>{});

  const auto requests = signedRequests();
  ASSERT_EQ(requests.size(), 7U);
  EXPECT_EQ(requests[2].body, "Action=CreateAccessKey&UserName=zephalt-app&Version=2010-05-08");
  EXPECT_EQ(requests[5].body,
            "Action=DeleteAccessKey&UserName=zephalt-app&AccessKeyId=" + key.accessKeyID + "&Version=2010-05-08");
  const std::string log = logText();
  EXPECT_NE(log.find("aws iam POST 127.0.0.1/ -> 200"), std::string::npos);
  EXPECT_EQ(log.find(key.secretAccessKey), std::string::npos);
}

TEST_F(IAMClientTest, AccessKeyListingToleratesMissingElements) {
  struct Case {
    std::string result;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"<AccessKeyMetadata/>", {}},
      {"<IsTruncated>false</IsTruncated>", {}},
      {"<AccessKeyMetadata><member><AccessKeyId>AKIA1</AccessKeyId></member><member><Status>Active</Status></member>"
       "<member><UserName>u</UserName><AccessKeyId>AKIA2</AccessKeyId></member></AccessKeyMetadata>",
       {"AKIA1", "AKIA2"}},
      // Only direct members count, and only the first AccessKeyMetadata.
      {"<AccessKeyMetadata><x><member><AccessKeyId>AKIA3</AccessKeyId></member></x></AccessKeyMetadata>"
       "<AccessKeyMetadata><member><AccessKeyId>AKIA4</AccessKeyId></member></AccessKeyMetadata>",
       {}},
  };
  for (const Case& c : cases) {
    scriptReply({{"action", "ListAccessKeys"}}, "<ListAccessKeysResponse><ListAccessKeysResult>" + c.result +
                                                    "</ListAccessKeysResult></ListAccessKeysResponse>");
    EXPECT_EQ(iam_.accessKeyIDs("zephalt-app"), c.ids) << c.result;
  }
  signedRequests();
}

TEST_F(IAMClientTest, CreateAccessKeyNeedsTheKeyIdAndTheSecret) {
  const AWSError missing(200, "MissingAccessKey", "CreateAccessKey returned no key");
  for (const std::string& children :
       {std::string(), std::string("<AccessKey><AccessKeyId>AKIA1</AccessKeyId></AccessKey>"),
        std::string("<AccessKey><SecretAccessKey>s</SecretAccessKey></AccessKey>"),
        std::string("<Other><AccessKey><AccessKeyId>AKIA1</AccessKeyId><X><SecretAccessKey>s</SecretAccessKey></X>"
                    "</AccessKey></Other>")}) {
    scriptReply({{"action", "CreateAccessKey"}}, accessKeyReply(children));
    EXPECT_EQ(thrownAWSError([&] { iam_.createAccessKey("zephalt-app"); }), missing) << children;
  }

  scriptReply(
      {{"action", "CreateAccessKey"}},
      accessKeyReply("<AccessKey><AccessKeyId>AKIA1</AccessKeyId><SecretAccessKey></SecretAccessKey></AccessKey>"));
  EXPECT_EQ(iam_.createAccessKey("zephalt-app"), (AWSCredentials{.accessKeyID = "AKIA1", .secretAccessKey = ""}));
  signedRequests();
}

}  // namespace
}  // namespace zephalt
