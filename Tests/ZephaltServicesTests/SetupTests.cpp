// Setting an account up through the contract, and setting it up again after "Sign in again".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ServiceTestSupport.h"
#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/SetupStep.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::holds;
using test::thrownBy;
using testing::MatchesRegex;

class SetupTest : public test::StorageServicePeerTest {
 protected:
  /// Signs in and runs setup, recording the steps reported.
  SetupInfoUI setUp(RealStorageService& service, const std::string& email = "owner@example.com") {
    service.signIn({});
    return service.runSetup(email, [this](SetupStepUI step, bool done) { steps_.emplace_back(step, done); }, {});
  }

  /// The limited key the Keychain holds.
  RealStorageService::StoredKey storedKey() const {
    const auto data = keychain_.get(RealStorageService::limitedKeyAccount);
    if (!data) return {};
    return RealStorageService::StoredKey::fromJSON(std::string(data->begin(), data->end()));
  }

  /// The access keys IAM holds for `user`.
  std::vector<std::string> accessKeysOf(const std::string& user) {
    return peer_->state()["users"][user]["accessKeys"].get<std::vector<std::string>>();
  }

  std::vector<std::pair<SetupStepUI, bool>> steps_;
};

TEST_F(SetupTest, SetupStoresTheKeyAndTheAccountAndForgetsTheSignIn) {
  auto service = makeService();
  const SetupInfoUI info = setUp(*service);

  const auto account = RealStorageService::Account::fromJSON(accountFileText());
  EXPECT_EQ(account.setup.accountID, account_);
  EXPECT_THAT(account.setup.bucket, MatchesRegex("zephalt-" + account_ + "-[a-z]{6}"));
  EXPECT_EQ(account.budgetEmail, "owner@example.com");
  ASSERT_TRUE(account.setup.cloudFrontDomain.has_value());
  EXPECT_EQ(info, (SetupInfoUI{account.setup.bucket, "us-east-1", account.setup.cloudFrontDomain}));
  // Written compact in the account's own form.
  EXPECT_EQ(accountFileText(), account.toJSON());

  // The key is the limited user's only key, and it is not the sign-in's.
  const auto key = storedKey();
  EXPECT_EQ(accessKeysOf(account.setup.limitedUserName), std::vector<std::string>{key.accessKeyID});
  EXPECT_FALSE(key.secretAccessKey.empty());

  // Every step by name, in the engine's order, started and then done.
  std::vector<std::pair<SetupStepUI, bool>> expected;
  for (const SetupStep step : allSetupSteps)
    for (const bool done : {false, true}) expected.emplace_back(*setupStepUIFromString(rawValue(step)), done);
  EXPECT_EQ(steps_, expected);

  // A $5 alert to the address, whatever the settings say.
  const auto budget = peer_->state()["budgets"]["Zephalt monthly"];
  EXPECT_EQ(budget["Budget"]["BudgetLimit"]["Amount"], "5");

  EXPECT_EQ(signIn_.forgets(), 2);
  EXPECT_TRUE(holds<RealStorageService::NotSignedIn>(thrownBy([&] { service->runSetup("", {}, {}); })));
  for (const auto& request : peer_->requests()) EXPECT_EQ(request.signature, "valid") << request.url;
}

TEST_F(SetupTest, AnEmptyAddressStillMakesTheBudget) {
  auto service = makeService();
  setUp(*service, "");
  EXPECT_EQ(RealStorageService::Account::fromJSON(accountFileText()).budgetEmail, "");
  EXPECT_TRUE(peer_->state()["budgets"].contains("Zephalt monthly"));
}

TEST_F(SetupTest, SetupRunsEveryStepAgainAndReplacesTheKey) {
  auto service = makeService();
  setUp(*service);
  const auto first = storedKey();
  steps_.clear();
  setUp(*service);
  EXPECT_EQ(steps_.size(), 20u);
  EXPECT_NE(storedKey().accessKeyID, first.accessKeyID);
}

TEST_F(SetupTest, ReconnectWithTheSameAccountReplacesTheKey) {
  auto service = makeService();
  setUp(*service);
  const auto oldKey = storedKey();
  const std::string user = RealStorageService::Account::fromJSON(accountFileText()).setup.limitedUserName;

  // A sign-in for the wizard stays untouched by reconnecting.
  service->signIn({});
  signIn_.willSucceed(temporaryCredentials());
  service->reconnect({});

  const auto newKey = storedKey();
  EXPECT_NE(newKey.accessKeyID, oldKey.accessKeyID);
  EXPECT_EQ(accessKeysOf(user), std::vector<std::string>{newKey.accessKeyID});
  EXPECT_EQ(RealStorageService::Account::fromJSON(accountFileText()).budgetEmail, "owner@example.com");
  EXPECT_EQ(signIn_.logins(), 3);
  EXPECT_EQ(signIn_.forgets(), 4);  // each login, and the first setup
  EXPECT_NO_THROW(service->runSetup("owner@example.com", {}, {}));

  // The key saved before ("on another Mac") is refused now.
  storeKeyItem(oldKey.toJSON());
  const auto error = thrownBy([&] { service->restoreStatus({"catalog/none.json"}, {}); });
  EXPECT_TRUE(holds<KeyRejected>(error)) << test::describe(error);
}

TEST_F(SetupTest, ReconnectWithAnotherAccountChangesNothing) {
  auto service = makeService();
  setUp(*service);
  const std::string accountFile = accountFileText();
  const auto key = storedKey();

  AWSCredentials other = temporaryCredentials();
  other.accessKeyID += "X";
  peer_->admin("POST", "credentials",
               nlohmann::json{{"accessKeyId", other.accessKeyID},
                              {"secretAccessKey", other.secretAccessKey},
                              {"sessionToken", *other.sessionToken},
                              {"account", "444455556666"}});
  signIn_.willSucceed(other);
  peer_->clearRequests();

  const auto error = thrownBy([&] { service->reconnect({}); });
  EXPECT_TRUE(holds<DifferentAccount>(error)) << test::describe(error);
  EXPECT_EQ(accountFileText(), accountFile);
  EXPECT_EQ(storedKey(), key);
  EXPECT_EQ(requestLines(), std::vector<std::string>{"POST /"});  // GetCallerIdentity only
}

TEST_F(SetupTest, ReconnectPassesFailuresOnUnchanged) {
  auto service = makeService();
  setUp(*service);
  const std::string accountFile = accountFileText();
  // An expired sign-in here is AWS's error as it came: only setup words it as timed out.
  signIn_.willSucceed(temporaryCredentials(/*expired=*/true));
  EXPECT_EQ(test::awsCode(thrownBy([&] { service->reconnect({}); })), "ExpiredToken");

  signIn_.willSucceed(temporaryCredentials());
  peer_->script({{"match", {{"action", "CreateAccessKey"}}}, {"status", 409}, {"code", "LimitExceeded"}});
  EXPECT_EQ(test::awsCode(thrownBy([&] { service->reconnect({}); })), "LimitExceeded");
  EXPECT_EQ(accountFileText(), accountFile);
}

}  // namespace
}  // namespace zephalt
