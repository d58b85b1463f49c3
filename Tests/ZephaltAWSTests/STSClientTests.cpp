#include <gtest/gtest.h>

#include "ControlPlaneTestSupport.h"
#include "ZephaltAWS/QueryAPI.h"
#include "ZephaltAWS/STSClient.h"

namespace zephalt {
namespace {

using test::ControlPlaneTest;
using test::thrownAWSError;

TEST(QueryBodyTest, KeepsTheCallersOrderEncodesValuesAndPutsTheVersionLast) {
  struct Case {
    QueryParameters parameters;
    std::string version;
    std::string body;
  };
  const std::vector<Case> cases = {
      {{{"Action", "CreateUser"}, {"UserName", "a b"}},
       "2010-05-08",
       "Action=CreateUser&UserName=a%20b&Version=2010-05-08"},
      {{{"Action", "GetCallerIdentity"}}, "2011-06-15", "Action=GetCallerIdentity&Version=2011-06-15"},
      // Not sorted: the caller's order stands even where sorting would move it.
      {{{"Action", "X"}, {"Z", "1"}, {"A", "2"}}, "v", "Action=X&Z=1&A=2&Version=v"},
      // Everything but the unreserved set is encoded, UTF-8 byte by byte; "+" is no blank.
      {{{"Action", "X"}, {"Doc", "{\"a\": [1+2]}/&=~._-ä"}},
       "v",
       "Action=X&Doc=%7B%22a%22%3A%20%5B1%2B2%5D%7D%2F%26%3D~._-%C3%A4&Version=v"},
      {{}, "v", "Version=v"},
  };
  for (const Case& c : cases) EXPECT_EQ(queryBody(c.parameters, c.version), c.body);
}

class STSClientTest : public ControlPlaneTest {};

TEST_F(STSClientTest, CallerIdentityIsOneSignedQueryAPIPost) {
  EXPECT_EQ(STSClient(http_).callerIdentity(),
            (CallerIdentity{.account = "111122223333", .arn = "arn:aws:iam::111122223333:user/peer-admin"}));

  const auto requests = signedRequests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].url, "/");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(requests[0].body, "Action=GetCallerIdentity&Version=2011-06-15");
  EXPECT_NE(requests[0].header("Authorization")->find("/us-east-1/sts/aws4_request"), std::string::npos);
  EXPECT_NE(logText().find(" aws sts POST 127.0.0.1/ -> 200\n"), std::string::npos) << logText();
}

TEST_F(STSClientTest, CallerIdentityFindsItsElementsAnywhereAndToleratesMissingOnes) {
  struct Case {
    std::string reply;
    CallerIdentity identity;
  };
  const std::vector<Case> cases = {
      {"<R><Deep><Deeper><Account>444455556666</Account></Deeper></Deep><Arn>arn:x</Arn><Arn>arn:y</Arn></R>",
       {"444455556666", "arn:x"}},
      {"<R><Arn>  arn:z\n</Arn></R>", {"", "arn:z"}},
      {"<R/>", {"", ""}},
      {"not xml at all", {"", ""}},
  };
  for (const Case& c : cases) {
    scriptReply({{"action", "GetCallerIdentity"}}, c.reply);
    EXPECT_EQ(STSClient(http_).callerIdentity(), c.identity) << c.reply;
  }
  signedRequests();
}

TEST_F(STSClientTest, RefusalsArriveAsAWSErrorsWithTheNestedCode) {
  scriptError({{"action", "GetCallerIdentity"}}, 403, "AccessDenied", "User is not authorized & more");
  EXPECT_EQ(thrownAWSError([&] { STSClient(http_).callerIdentity(); }),
            AWSError(403, "AccessDenied", "User is not authorized & more"));

  const auto stranger = httpWith({.accessKeyID = "AKIAUNKNOWNUNKNOWN00", .secretAccessKey = "wrong"});
  EXPECT_EQ(thrownAWSError([&] { STSClient(stranger).callerIdentity(); }).code(), "InvalidClientTokenId");
}

TEST_F(STSClientTest, QueryAPIReturnsTheReplyRoot) {
  const XMLTreeNode reply = queryAPI(*http_, http_->endpoints().iam, "iam", "2010-05-08",
                                     {{"Action", "CreateUser"}, {"UserName", "someone"}});
  EXPECT_EQ(reply.name(), "CreateUserResponse");
  ASSERT_NE(reply.find("UserName"), nullptr);
  EXPECT_EQ(reply.find("UserName")->text(), "someone");
  EXPECT_EQ(signedRequests().at(0).body, "Action=CreateUser&UserName=someone&Version=2010-05-08");
}

}  // namespace
}  // namespace zephalt
