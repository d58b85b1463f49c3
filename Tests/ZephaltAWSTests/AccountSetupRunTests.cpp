/*
 * End-to-end runs of AccountSetup against the AWS peer, using the run, makeSetup, progress and
 * line helpers of the shared fixture. A first run on an empty account is checked resource by
 * resource: the bucket's configuration documents and their Content-MD5, the CloudFront key, group,
 * origin access control and distribution, the bucket policy, the Keychain entry, the budget, and
 * the limited user with a working key. Other tests run twice to see what is reused and what is
 * replaced. They also script peer errors to see which refusals the run survives and which end it,
 * and skip steps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "AccountSetupTestSupport.h"
#include "ZephaltAWS/CloudFrontKeys.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltAWS/Policies.h"

namespace zephalt {
namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

class AccountSetupRunTest : public test::AccountSetupPeerTest {
 protected:
  // Whether `key` may list the bucket (the probe the setup itself makes).
  bool keyWorks(const AWSCredentials& key, const std::string& bucket) const {
    // The client holds only `key`, and probeList sends the same list request the setup itself
    // probes with.
    const auto http = std::make_shared<const AWSHTTP>(key, peer_->endpoints(), CurlHTTPTransport::shared(), *log_);
    try {
      S3Client(http, bucket).probeList("", {});
      return true;
    } catch (const AWSError& error) {
      // A refusal returns false only when it is InvalidAccessKeyId; any other code fails the test,
      // and other exceptions propagate.
      EXPECT_EQ(error.code(), "InvalidAccessKeyId");
      return false;
    }
  }

  // Returns the member names of a JSON object in iteration order, for example the public key IDs
  // CloudFront holds.
  static std::vector<std::string> keysOf(const nlohmann::json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
  }
};

TEST_F(AccountSetupRunTest, FirstRunOnAnEmptyAccount) {
  const auto outcome = run(makeSetup());
  const SetupResult& result = outcome.result;
  EXPECT_EQ(result.accountID, account_);
  EXPECT_THAT(result.bucket, MatchesRegex("zephalt-" + account_ + "-[a-z]{6}"));
  EXPECT_EQ(result.region, "us-east-1");
  // The user name ends in the bucket's last six characters, which are the letters appended to the
  // bucket name.
  EXPECT_EQ(result.limitedUserName, "zephalt-" + result.bucket.substr(result.bucket.size() - 6));
  // With an address given, every step runs and reports, in order.
  EXPECT_EQ(progress_, progressOf(stepsWithout({})));
  EXPECT_EQ(setupLines(), linesOf(stepsWithout({})));

  // The bucket, created with the mark, and its configuration: each document as S3 stored it, sent
  // with the Base64 MD5 of its bytes (from Python's hashlib).
  const auto config = [&](const char* name) { return peer_->bucketConfig(result.bucket, name).value_or("(none)"); };
  const struct {
    const char* name;
    const char* document;
    const char* md5;
  } configuration[] = {
      {"tagging", test::ownershipTagging, "EbqjhIbiMnr48BIEeVEMew=="},
      {"publicAccessBlock",
       "<PublicAccessBlockConfiguration><BlockPublicAcls>true</BlockPublicAcls><IgnorePublicAcls>true"
       "</IgnorePublicAcls><BlockPublicPolicy>true</BlockPublicPolicy><RestrictPublicBuckets>true"
       "</RestrictPublicBuckets></PublicAccessBlockConfiguration>",
       "njdlwnEoAxGSpOozjhzsJQ=="},
      {"encryption",
       "<ServerSideEncryptionConfiguration><Rule><ApplyServerSideEncryptionByDefault><SSEAlgorithm>AES256"
       "</SSEAlgorithm></ApplyServerSideEncryptionByDefault></Rule></ServerSideEncryptionConfiguration>",
       "6vzSAkrj6gUU1ZdQlOJRWQ=="},
      {"lifecycle",
       "<LifecycleConfiguration><Rule><ID>abort-abandoned-uploads</ID><Filter><Prefix></Prefix></Filter>"
       "<Status>Enabled</Status><AbortIncompleteMultipartUpload><DaysAfterInitiation>7</DaysAfterInitiation>"
       "</AbortIncompleteMultipartUpload></Rule></LifecycleConfiguration>",
       "aZNNBgWH9S6DfjOvgTAVqw=="},
  };
  const auto requests = peer_->requests();
  for (const auto& c : configuration) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(config(c.name), c.document);
    // The request that stored each document is found by method and by its exact path, with the
    // configuration's name as the query.
    const auto put = std::find_if(requests.begin(), requests.end(), [&](const test::RecordedRequest& request) {
      return request.method == "PUT" && request.url == "/" + result.bucket + "?" + c.name;
    });
    // ASSERT ends the test when no such PUT was recorded, before `put` is dereferenced.
    ASSERT_NE(put, requests.end());
    EXPECT_EQ(put->header("Content-MD5"), c.md5);
  }

  // CloudFront: one key, a group and an origin access control named after the bucket, one
  // distribution in front of the bucket, which the bucket policy lets read.
  const auto state = peer_->state();
  const auto& cloudFront = state["cloudfront"];
  ASSERT_EQ(cloudFront["publicKeys"].size(), 1u);
  const std::string keyID = keysOf(cloudFront["publicKeys"]).front();
  const auto& publicKey = cloudFront["publicKeys"][keyID];
  // The key's name is "zephalt-" followed by eight uppercase hexadecimal characters.
  EXPECT_THAT(publicKey["name"].get<std::string>(), MatchesRegex("zephalt-[0-9A-F]{8}"));
  ASSERT_EQ(cloudFront["keyGroups"].size(), 1u);
  const auto& group = cloudFront["keyGroups"].begin().value();
  EXPECT_EQ(group["name"], "zephalt-" + result.bucket);
  EXPECT_THAT(group["keys"].get<std::vector<std::string>>(), ElementsAre(keyID));
  ASSERT_EQ(cloudFront["originAccessControls"].size(), 1u);
  EXPECT_EQ(cloudFront["originAccessControls"].begin().value()["name"], "zephalt-" + result.bucket);
  ASSERT_EQ(cloudFront["distributions"].size(), 1u);
  const auto& distribution = cloudFront["distributions"].begin().value();
  // The origin is the bucket's regional S3 domain in us-east-1.
  EXPECT_EQ(distribution["origins"][0]["domainName"], result.bucket + ".s3.us-east-1.amazonaws.com");
  EXPECT_EQ(result.cloudFrontDomain, distribution["domainName"].get<std::string>());
  EXPECT_EQ(result.cloudFrontKeyPairID, keyID);
  // The stored policy must equal the one built from this bucket, this account and this
  // distribution's ARN.
  EXPECT_EQ(config("policy"), Policies::bucketPolicy(result.bucket, account_, distribution["arn"].get<std::string>()));

  // The Keychain holds the private half of the key CloudFront trusts.
  const auto signingKey = AccountSetup::cloudFrontSigningKey(keychain_);
  ASSERT_TRUE(signingKey.has_value());
  EXPECT_EQ(signingKey->keyPairID, keyID);
  // The peer keeps the element's text trimmed, as XML readers do: without the final line feed.
  const std::string pem = CloudFrontKeys::publicKeyPEM(signingKey->privateKey);
  EXPECT_EQ(pem.substr(0, pem.size() - 1), publicKey["encodedKey"].get<std::string>());

  // The budget, the user with its policy and exactly the one key returned, which works.
  const auto& budget = state["budgets"]["Zephalt monthly"];
  EXPECT_EQ(budget["Budget"]["BudgetLimit"]["Amount"], "5");
  EXPECT_EQ(budget["NotificationsWithSubscribers"][0]["Subscribers"][0]["Address"], "owner@example.com");
  const auto& user = state["users"][result.limitedUserName];
  // The user carries the mark tag and exactly one inline policy, zephalt-bucket-access, limited to
  // the bucket.
  EXPECT_EQ(user["tags"], nlohmann::json({{"zephalt", "1"}}));
  EXPECT_EQ(user["policies"], nlohmann::json({{"zephalt-bucket-access", Policies::limitedUserPolicy(result.bucket)}}));
  // The user has exactly one access key, the one the run returned.
  EXPECT_THAT(user["accessKeys"].get<std::vector<std::string>>(), ElementsAre(outcome.limitedKey.accessKeyID));
  EXPECT_FALSE(outcome.limitedKey.secretAccessKey.empty());
  EXPECT_TRUE(keyWorks(outcome.limitedKey, result.bucket));

  // The key's secret never reaches the log.
  std::ifstream file(logFile_);
  const std::string logText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The whole log file is read back and searched for the secret.
  EXPECT_EQ(logText.find(outcome.limitedKey.secretAccessKey), std::string::npos);
}

TEST_F(AccountSetupRunTest, SecondRunReusesEverythingAndReplacesTheKeys) {
  const AccountSetup setup = makeSetup();
  const auto first = run(setup);
  // The first run's key pair ID is kept to check later that it is deleted.
  const std::string firstKeyID = *first.result.cloudFrontKeyPairID;
  peer_->clearRequests();
  progress_.clear();

  // Another amount and address: the budget that exists stays as it is.
  const auto second = run(setup, "other@example.com", 50);
  // The same bucket and domain come back, but the key pair ID is new, so the CloudFront key is
  // replaced on every run.
  EXPECT_EQ(second.result.bucket, first.result.bucket);
  EXPECT_EQ(second.result.cloudFrontDomain, first.result.cloudFrontDomain);
  EXPECT_NE(second.result.cloudFrontKeyPairID, first.result.cloudFrontKeyPairID);
  EXPECT_EQ(progress_, progressOf(stepsWithout({})));

  const auto state = peer_->state();
  const auto& cloudFront = state["cloudfront"];
  // Only the new public key remains, and the key group now trusts it alone.
  EXPECT_EQ(keysOf(cloudFront["publicKeys"]), std::vector<std::string>{*second.result.cloudFrontKeyPairID});
  EXPECT_THAT(cloudFront["keyGroups"].begin().value()["keys"].get<std::vector<std::string>>(),
              ElementsAre(*second.result.cloudFrontKeyPairID));
  EXPECT_EQ(cloudFront["originAccessControls"].size(), 1u);
  EXPECT_EQ(cloudFront["distributions"].size(), 1u);
  EXPECT_EQ(AccountSetup::cloudFrontSigningKey(keychain_)->keyPairID, *second.result.cloudFrontKeyPairID);

  const auto summaries = requestSummaries();
  // Existing CloudFront resources are not created again, the old public key is deleted by its ID,
  // and the bucket is not created again.
  for (const char* made : {"CreateDistribution", "CreateOriginAccessControl", "CreateKeyGroup"})
    EXPECT_THAT(summaries, testing::Not(testing::Contains(testing::HasSubstr(made))));
  EXPECT_THAT(summaries, testing::Contains("cloudfront DeletePublicKey /2020-05-31/public-key/" + firstKeyID));
  EXPECT_THAT(summaries, testing::Not(testing::Contains(testing::HasSubstr("s3 PUT /" + first.result.bucket + " "))));

  // The budget keeps its first amount of 5, although 50 was asked for.
  EXPECT_EQ(state["budgets"]["Zephalt monthly"]["Budget"]["BudgetLimit"]["Amount"], "5");
  EXPECT_THAT(state["users"][second.result.limitedUserName]["accessKeys"].get<std::vector<std::string>>(),
              ElementsAre(second.limitedKey.accessKeyID));
  // The first run's limited key is no longer accepted, so the access key step replaces the user's
  // key rather than adding one.
  EXPECT_FALSE(keyWorks(first.limitedKey, first.result.bucket));
  EXPECT_TRUE(keyWorks(second.limitedKey, second.result.bucket));
}

TEST_F(AccountSetupRunTest, AFailingOldKeyDeletionDoesNotFailTheStep) {
  const AccountSetup setup = makeSetup();
  const auto first = run(setup);
  // Deleting the old public key is refused as still in use. The run still finishes with a new key
  // pair ID, leaves both keys in CloudFront, and stores the new one in the Keychain.
  peer_->script({{"match", {{"action", "DeletePublicKey"}}}, {"status", 409}, {"code", "PublicKeyInUse"}});
  const auto second = run(setup);
  EXPECT_TRUE(second.result.cloudFrontKeyPairID.has_value());
  EXPECT_EQ(peer_->state()["cloudfront"]["publicKeys"].size(), 2u);  // the old one is left behind
  EXPECT_EQ(AccountSetup::cloudFrontSigningKey(keychain_)->keyPairID, *second.result.cloudFrontKeyPairID);
}

TEST_F(AccountSetupRunTest, CloudFrontRefusedForAnUnverifiedAccount) {
  peer_->script({{"match", {{"action", "CreatePublicKey"}}},
                 {"status", 403},
                 {"code", "AccessDenied"},
                 {"message", "Your account must be verified before you can add new CloudFront resources."}});
  const auto outcome = run(makeSetup());
  EXPECT_EQ(outcome.result.cloudFrontDomain, std::nullopt);
  EXPECT_EQ(outcome.result.cloudFrontKeyPairID, std::nullopt);
  // Progress is the same as a full run, so the CloudFront step is still reported as succeeded.
  EXPECT_EQ(progress_, progressOf(stepsWithout({})));
  auto expected = linesOf(stepsWithout({}));
  const auto done = std::find(expected.begin(), expected.end(), "setup cloudFront: done");
  // The only extra output is this one line, placed just before the step's "done".
  expected.insert(done, "setup cloudFront: AWS blocked CloudFront on this account, continuing without it");
  EXPECT_EQ(setupLines(), expected);
  // Without a distribution, the bucket policy is built with no distribution ARN.
  EXPECT_EQ(peer_->bucketConfig(outcome.result.bucket, "policy"),
            Policies::bucketPolicy(outcome.result.bucket, account_, std::nullopt));
  EXPECT_TRUE(keyWorks(outcome.limitedKey, outcome.result.bucket));
}

TEST_F(AccountSetupRunTest, ARefusalAfterTheKeyGroupKeepsTheKeyItTrusts) {
  // The refusal comes at CreateDistribution, after the key and key group exist. Its uppercase
  // message still matches the case-insensitive check.
  peer_->script({{"match", {{"action", "CreateDistribution"}}},
                 {"status", 403},
                 {"code", "AccessDenied"},
                 {"message", "Your account MUST BE VERIFIED first."}});
  const auto outcome = run(makeSetup());
  EXPECT_EQ(outcome.result.cloudFrontDomain, std::nullopt);
  const auto state = peer_->state();
  const auto stored = AccountSetup::cloudFrontSigningKey(keychain_);
  ASSERT_TRUE(stored.has_value());
  // The key kept in the Keychain is the one the existing group trusts, so the signing key and the
  // group still agree.
  EXPECT_THAT(state["cloudfront"]["keyGroups"].begin().value()["keys"].get<std::vector<std::string>>(),
              ElementsAre(stored->keyPairID));
}

TEST_F(AccountSetupRunTest, WithoutAnAddressTheBudgetStepIsLeftOut) {
  const auto outcome = run(makeSetup(), std::nullopt);
  EXPECT_EQ(progress_, progressOf(stepsWithout({SetupStep::budget})));
  EXPECT_EQ(setupLines(), linesOf(stepsWithout({SetupStep::budget})));
  // No budget exists, and no request of any kind goes to the budgets service.
  EXPECT_TRUE(peer_->state()["budgets"].empty());
  EXPECT_THAT(requestSummaries(), testing::Not(testing::Contains(testing::StartsWith("budgets "))));
  EXPECT_FALSE(outcome.result.bucket.empty());
}

TEST_F(AccountSetupRunTest, AnExistingBudgetCountsAsDone) {
  const AccountSetup setup = makeSetup();
  run(setup);
  peer_->clearRequests();
  // The second run calls setup.run directly with a null progress callback, another address and
  // another amount. It still sends CreateBudget exactly once and must finish without throwing, so
  // a budget that already exists does not fail the step.
  setup.run("x@example.com", Decimal(9), nullptr);
  EXPECT_THAT(requestSummaries(), testing::Contains(testing::StartsWith("budgets CreateBudget")).Times(1));
}

TEST_F(AccountSetupRunTest, SkippedSteps) {
  {
    SCOPED_TRACE("identity skipped");
    AccountSetup setup = makeSetup();
    setup.skippedSteps = {SetupStep::identity};
    // Budgets wants the account: without the identity step there is none to give.
    const auto outcome = run(setup, std::nullopt);
    EXPECT_EQ(outcome.result.accountID, "");
    // With no account ID, the bucket name has two dashes in a row.
    EXPECT_THAT(outcome.result.bucket, MatchesRegex("zephalt--[a-z]{6}"));
    EXPECT_EQ(setupLines(), linesOf(stepsWithout({SetupStep::identity, SetupStep::budget})));
  }
  {
    SCOPED_TRACE("access key skipped");
    progress_.clear();
    AccountSetup setup = makeSetup();
    setup.skippedSteps = {SetupStep::accessKey, SetupStep::cloudFront};
    try {
      run(setup);
      ADD_FAILURE() << "a run without a key must fail";
    } catch (const AWSError& error) {
      // This error comes from the setup, not from AWS: status 0 and its own code.
      EXPECT_EQ(error, AWSError(0, "AccessKeyStepSkipped", "no limited key made"));
    }
    // Progress matches that of the steps that were not skipped.
    EXPECT_EQ(progress_, progressOf(stepsWithout({SetupStep::accessKey, SetupStep::cloudFront})));
  }
}

TEST_F(AccountSetupRunTest, TheNewKeyIsProbedUntilS3TakesIt) {
  // The first two list probes are refused as an unknown key, so the setup must probe three times
  // before the step is done.
  peer_->script({{"match", {{"service", "s3"}, {"query", "list-type=2"}}},
                 {"times", 2},
                 {"status", 403},
                 {"code", "InvalidAccessKeyId"},
                 {"message", "The AWS Access Key Id you provided does not exist in our records."}});
  AccountSetup setup = makeSetup();
  setup.skippedSteps = {SetupStep::cloudFront};
  const auto outcome = run(setup);
  int probes = 0;
  for (const auto& request : peer_->requests()) {
    // Only the list probes are counted, and each must be signed with the new limited key's ID, not
    // the admin's.
    if (request.method != "GET" || request.url.find("list-type=2") == std::string::npos) continue;
    ++probes;
    EXPECT_THAT(request.header("Authorization").value_or(""),
                testing::HasSubstr("Credential=" + outcome.limitedKey.accessKeyID + "/"));
  }
  EXPECT_EQ(probes, 3);
  EXPECT_EQ(setupLines().back(), "setup accessKey: done");
}

// A failure in any step: its "failed" line is the last, no later step runs or sends anything.
TEST_F(AccountSetupRunTest, AFailingStepEndsTheRun) {
  struct Case {
    SetupStep step;
    nlohmann::json match;
  };
  const std::vector<Case> cases{
      {SetupStep::identity, {{"action", "GetCallerIdentity"}}},
      {SetupStep::bucket, {{"service", "s3"}, {"method", "GET"}, {"path", "/"}}},
      {SetupStep::blockPublicAccess, {{"service", "s3"}, {"query", "publicAccessBlock"}}},
      {SetupStep::encryption, {{"service", "s3"}, {"query", "encryption"}}},
      {SetupStep::lifecycle, {{"service", "s3"}, {"query", "lifecycle"}}},
      {SetupStep::cloudFront, {{"action", "CreatePublicKey"}}},
      {SetupStep::bucketPolicy, {{"service", "s3"}, {"query", "policy"}}},
      {SetupStep::budget, {{"action", "CreateBudget"}}},
      {SetupStep::limitedUser, {{"action", "CreateUser"}}},
      {SetupStep::accessKey, {{"action", "ListAccessKeys"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rawValue(c.step));
    // Each case calls SetUp and TearDown itself, so it starts on a fresh peer and fixture state.
    SetUp();
    // Each match is chosen to hit a request of the step under test. The refusal carries a message,
    // so the expected line can show both code and message.
    peer_->script({{"match", c.match}, {"status", 403}, {"code", "AccessDenied"}, {"message", "Not for you."}});
    try {
      run(makeSetup());
      ADD_FAILURE() << "the run must fail";
    } catch (const AWSError& error) {
      EXPECT_EQ(error.code(), "AccessDenied");
      EXPECT_EQ(error.message(), "Not for you.");
    }
    // The steps before the failing one, in the order of allSetupSteps, must each have run in full.
    std::vector<SetupStep> before;
    for (const SetupStep step : allSetupSteps) {
      if (step == c.step) break;
      before.push_back(step);
    }
    auto lines = linesOf(before);
    lines.push_back("setup " + std::string(rawValue(c.step)) + ": started");
    lines.push_back("setup " + std::string(rawValue(c.step)) + ": failed: AccessDenied: Not for you.");
    EXPECT_EQ(setupLines(), lines);
    auto calls = progressOf(before);
    // The failing step is reported once, with false, and nothing is reported after it.
    calls.emplace_back(c.step, false);
    EXPECT_EQ(progress_, calls);
    const auto requests = peer_->requests();
    ASSERT_FALSE(requests.empty());
    // The last request the peer recorded is the refused one, so no later step sent anything.
    EXPECT_EQ(requests.back().status, 403) << "nothing may be sent after the failure";
    TearDown();
  }
}

}  // namespace
}  // namespace zephalt
