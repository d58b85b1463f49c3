// Browser sign-ins: what is kept, what is forgotten, one at a time, and the command-line tool's pair.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include "ServiceTestSupport.h"
#include "ZephaltAWS/AWSCLI.h"
#include "ZephaltAWS/AWSCLIError.h"
#include "ZephaltAWS/AWSError.h"
#include "ZephaltCore/Cancellation.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::holds;
using test::thrownBy;

using SignInTest = test::StorageServicePeerTest;

TEST_F(SignInTest, RunSetupBeforeAnySignInIsNotSignedIn) {
  auto service = makeService();
  const auto error = thrownBy([&] { service->runSetup("owner@example.com", {}, {}); });
  EXPECT_TRUE(holds<RealStorageService::NotSignedIn>(error));
  EXPECT_EQ(test::describe(error), "Sign in with AWS first.");
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(SignInTest, SignInAsksForTheRegionAndForgetsAtOnce) {
  auto service = makeService();
  service->signIn({});
  EXPECT_EQ(signIn_.regions(), std::vector<std::string>{"us-east-1"});
  EXPECT_EQ(signIn_.forgets(), 1);
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(SignInTest, AFailingForgetChangesNothing) {
  signIn_.forgetFails();
  auto service = makeService();
  service->signIn({});
  EXPECT_NO_THROW(service->runSetup("owner@example.com", {}, {}));
  EXPECT_EQ(signIn_.forgets(), 2);  // after the login and after setup, both failing quietly
}

TEST_F(SignInTest, AFailedSignInPassesItsErrorOnAndIsForgottenAnyway) {
  installAccount();
  const auto failure = AWSCLIError::commandFailed(255, "boom");
  signIn_.willFail(std::make_exception_ptr(failure));
  auto service = makeService();
  const std::vector<std::pair<std::string, std::function<void()>>> signingIn{
      {"signIn", [&] { service->signIn({}); }},
      {"deleteArchive", [&] { service->deleteArchive(ArchiveRecord{.id = "a1"}, {}); }},
      {"updateBudget", [&] { service->updateBudget(Decimal(9), {}); }},
      {"reconnect", [&] { service->reconnect({}); }},
  };
  int logins = 0;
  for (const auto& [name, call] : signingIn) {
    SCOPED_TRACE(name);
    const auto error = thrownBy(call);
    ASSERT_TRUE(holds<AWSCLIError>(error)) << test::describe(error);
    try {
      std::rethrow_exception(error);
    } catch (const AWSCLIError& thrown) {
      EXPECT_EQ(thrown, failure);
    }
    EXPECT_EQ(signIn_.logins(), ++logins);
    EXPECT_EQ(signIn_.forgets(), logins);
  }
  EXPECT_TRUE(holds<RealStorageService::NotSignedIn>(thrownBy([&] { service->runSetup("", {}, {}); })));
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(SignInTest, CredentialsExpiringNowAreSignInExpiredAndDropped) {
  auto service = makeService();
  service->signIn({});
  clock_ += std::chrono::hours(1);  // exactly the credentials' expiry
  EXPECT_TRUE(holds<SignInExpired>(thrownBy([&] { service->runSetup("owner@example.com", {}, {}); })));
  EXPECT_TRUE(
      holds<RealStorageService::NotSignedIn>(thrownBy([&] { service->runSetup("owner@example.com", {}, {}); })));
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(SignInTest, AWSSayingTheSignInExpiredIsSignInExpiredAndDropsIt) {
  for (const std::string code : {"ExpiredToken", "ExpiredTokenException", "RequestExpired", "TokenRefreshRequired"}) {
    SCOPED_TRACE(code);
    auto service = makeService();
    service->signIn({});
    peer_->script({{"match", {{"action", "GetCallerIdentity"}}}, {"status", 400}, {"code", code}});
    const auto error = thrownBy([&] { service->runSetup("owner@example.com", {}, {}); });
    EXPECT_TRUE(holds<SignInExpired>(error)) << test::describe(error);
    EXPECT_EQ(test::describe(error),
              "Your AWS sign-in timed out before setup finished. Click Back, sign in again, then continue. Nothing "
              "is lost.");
    EXPECT_TRUE(holds<RealStorageService::NotSignedIn>(thrownBy([&] { service->runSetup("", {}, {}); })));
  }
  // The same when the peer itself refuses credentials that ran out.
  signIn_.willSucceed(temporaryCredentials(/*expired=*/true));
  auto service = makeService();
  service->signIn({});
  EXPECT_TRUE(holds<SignInExpired>(thrownBy([&] { service->runSetup("owner@example.com", {}, {}); })));
  EXPECT_FALSE(fs::exists(support_ / "account.json"));
}

TEST_F(SignInTest, OtherSetupFailuresPassUnchangedAndKeepTheSignIn) {
  auto service = makeService();
  service->signIn({});
  peer_->script({{"match", {{"action", "CreateUser"}}}, {"status", 403}, {"code", "AccessDenied"}});
  const auto error = thrownBy([&] { service->runSetup("owner@example.com", {}, {}); });
  EXPECT_EQ(test::awsCode(error), "AccessDenied");
  EXPECT_FALSE(fs::exists(support_ / "account.json"));
  EXPECT_EQ(signIn_.forgets(), 1);
  // A retry needs no new sign-in.
  EXPECT_NO_THROW(service->runSetup("owner@example.com", {}, {}));
  EXPECT_EQ(signIn_.logins(), 1);
}

TEST_F(SignInTest, ACancelledSetupPassesTheCancellationOnAndKeepsTheSignIn) {
  auto service = makeService();
  service->signIn({});
  std::stop_source stop;
  const auto error = thrownBy([&] {
    service->runSetup(
        "owner@example.com",
        [&](SetupStepUI step, bool done) {
          if (step == SetupStepUI::bucket && done) stop.request_stop();
        },
        stop.get_token());
  });
  EXPECT_TRUE(holds<OperationCancelled>(error)) << test::describe(error);
  EXPECT_NO_THROW(service->runSetup("owner@example.com", {}, {}));
}

// MARK: One browser sign-in at a time

/// A gate that a login waits at until it is opened (or its own stop ends the wait).
class Gate {
 public:
  void wait(std::stop_token stop) {
    std::unique_lock guard(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(guard, stop, [this] { return open_; });
  }
  void open() {
    std::lock_guard guard(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  /// Waits until `count` logins have come to the gate.
  void awaitWaiting(int count) {
    std::unique_lock guard(mutex_);
    changed_.wait_for(guard, 10s, [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool open_ = false;
  int waiting_ = 0;
};

TEST_F(SignInTest, ASecondSignInWaitsForTheFirst) {
  Gate gate;
  signIn_.duringLogin([&](std::stop_token stop) { gate.wait(stop); });
  auto service = makeService();
  auto first = std::async(std::launch::async, [&] { service->signIn({}); });
  gate.awaitWaiting(1);
  auto second = std::async(std::launch::async, [&] { service->signIn({}); });
  EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);
  EXPECT_EQ(signIn_.logins(), 1);  // the second has not started its login
  gate.open();
  first.get();
  second.get();
  EXPECT_EQ(signIn_.logins(), 2);
  EXPECT_EQ(signIn_.forgets(), 2);
}

TEST_F(SignInTest, AWaitingSignInStopsWithItsToken) {
  Gate gate;
  signIn_.duringLogin([&](std::stop_token stop) { gate.wait(stop); });
  installAccount();
  auto service = makeService();
  std::stop_source stopFirst;
  auto first = std::async(std::launch::async, [&] { service->signIn(stopFirst.get_token()); });
  gate.awaitWaiting(1);
  std::stop_source stopSecond;
  auto second = std::async(std::launch::async,
                           [&] { service->deleteArchive(ArchiveRecord{.id = "a1"}, stopSecond.get_token()); });
  std::this_thread::sleep_for(50ms);
  stopSecond.request_stop();
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_THROW(second.get(), OperationCancelled);
  EXPECT_EQ(signIn_.logins(), 1);

  // The first ends the same way when quitting stops it: its login sees the stop.
  signIn_.willFail(std::make_exception_ptr(OperationCancelled()));
  stopFirst.request_stop();
  EXPECT_THROW(first.get(), OperationCancelled);
  EXPECT_EQ(signIn_.forgets(), 1);
  EXPECT_TRUE(peer_->requests().empty());
}

// MARK: The command-line tool's pair

/// Plays the AWS command-line tool: records each run and answers "configure" with an export.
class ScriptedRunner final : public ProcessRunner {
 public:
  ProcessResult run(const fs::path&, const std::vector<std::string>& arguments, const ProcessEnvironment&,
                    std::stop_token) override {
    std::lock_guard guard(mutex_);
    runs_.push_back(arguments);
    if (!arguments.empty() && arguments.front() == "configure")
      return {0,
              R"({"Version":1,"AccessKeyId":"ASIAEXAMPLE","SecretAccessKey":"s3cr3t","SessionToken":"t0k3n",)"
              R"("Expiration":"2031-01-01T00:00:00Z"})",
              ""};
    return {};
  }
  std::vector<std::vector<std::string>> runs() const {
    std::lock_guard guard(mutex_);
    return runs_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::string>> runs_;
};

/// Answers every download with 404 and records the URLs asked for.
class MissingDownloads final : public HTTPTransport {
 public:
  HTTPResponse send(const HTTPRequest& request, std::stop_token, const HTTPBodyReceiver&,
                    const std::function<void(const HTTPResponse&)>& statusKnown) override {
    urls.push_back(request.url);
    HTTPResponse response{404, {}, "not here"};
    if (statusKnown) statusKnown(response);
    return response;
  }
  std::vector<std::string> urls;
};

TEST(SignInCLITest, SignsInThroughTheInstalledToolAndForgetsItsConfiguration) {
  test::TemporaryFolder support;
  const fs::path program = support / "aws-cli" / "aws" / "dist" / "aws";
  test::writeTextFile(program, "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all);
  ScriptedRunner runner;
  MissingDownloads transport;
  const auto pair = RealStorageService::SignIn::cli(std::make_shared<const AWSCLI>(support.path(), runner, transport));

  const AWSCredentials credentials = pair.login("eu-west-1", {});
  EXPECT_EQ(credentials.accessKeyID, "ASIAEXAMPLE");
  EXPECT_EQ(credentials.sessionToken, "t0k3n");
  ASSERT_EQ(runner.runs().size(), 2u);
  EXPECT_EQ(runner.runs()[0], (std::vector<std::string>{"login", "--region", "eu-west-1"}));
  EXPECT_TRUE(transport.urls.empty());  // installed already
  EXPECT_TRUE(fs::exists(support / "cli-config"));
  pair.forget();
  EXPECT_FALSE(fs::exists(support / "cli-config"));
}

TEST(SignInCLITest, InstallsTheToolFirstWhenItIsMissing) {
  test::TemporaryFolder support;
  ScriptedRunner runner;
  MissingDownloads transport;
  const auto pair = RealStorageService::SignIn::cli(std::make_shared<const AWSCLI>(support.path(), runner, transport));
  const auto error = thrownBy([&] { pair.login("us-east-1", {}); });
  ASSERT_TRUE(holds<AWSCLIError>(error)) << test::describe(error);
  EXPECT_EQ(transport.urls.size(), 1u);  // the package download, refused
  EXPECT_TRUE(runner.runs().empty());
  EXPECT_NO_THROW(pair.forget());  // nothing to forget
}

}  // namespace
}  // namespace zephalt
