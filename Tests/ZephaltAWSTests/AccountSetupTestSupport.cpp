/*
 * Fixture methods for the account-setup tests that run against the AWS peer. SetUp wipes the
 * peer's state and gives each case a random account ID and an activity log of its own. makeSetup
 * and run drive an AccountSetup over the peer, and run records every progress call in progress_.
 * setupLines and requestSummaries read back the log and the peer's request record. linesOf,
 * progressOf and stepsWithout build the matching expected lists from step lists, so a test
 * compares actual against expected in the same shape.
 */
#include "AccountSetupTestSupport.h"

#include <fstream>

#include "ZephaltAWS/CurlHTTPTransport.h"

namespace zephalt::test {

void AccountSetupPeerTest::SetUp() {
  PeerTestSuite::SetUp();
  peer_->admin("DELETE", "state");
  // Twelve digits that no other test of this run uses.
  std::string digits;
  // Each random byte becomes one decimal digit through modulo 10.
  for (const std::uint8_t byte : secureRandomBytes(12)) digits += static_cast<char>('0' + byte % 10);
  // The first digit is replaced by 9, so the ID keeps twelve characters and never starts with 0.
  account_ = "9" + digits.substr(1);
  peer_->setState({{"account", account_}});
  // A log of its own, also when a test runs several cases through SetUp.
  logFile_ = folder_ / ("activity-" + makeUUID() + ".log");
  log_ = std::make_unique<ActivityLog>(logFile_);
  // A case run again through SetUp starts with no progress calls left over from the previous case.
  progress_.clear();
}

void AccountSetupPeerTest::TearDown() {
  // Both CloudFront key items are removed from this test's Keychain service, so they do not
  // outlive the test.
  for (const auto account : {AccountSetup::cloudFrontKeyAccount, AccountSetup::cloudFrontKeyPairIDAccount})
    keychain_.remove(account);
}

AccountSetup AccountSetupPeerTest::makeSetup() const {
  AccountSetup setup(requestPathWithoutPauses(peer_->credentials(), peer_->endpoints(), *log_), keychain_);
  setup.keyWaitDelay = std::chrono::milliseconds(1);
  return setup;
}

SetupOutcome AccountSetupPeerTest::run(const AccountSetup& setup, const std::optional<std::string>& email,
                                       int budgetUSD) {
  return setup.run(email, Decimal(budgetUSD),
                   [this](SetupStep step, bool done) { progress_.emplace_back(step, done); });
}

std::vector<std::string> AccountSetupPeerTest::setupLines() const {
  std::ifstream file(logFile_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    // Everything before the first space is the time stamp. With no space, find gives npos, npos +
    // 1 wraps to 0, and the whole line is kept.
    const auto message = line.substr(line.find(' ') + 1);
    if (message.starts_with("setup ")) lines.push_back(message);
  }
  return lines;
}

std::vector<std::string> AccountSetupPeerTest::requestSummaries() const {
  std::vector<std::string> summaries;
  for (const auto& request : peer_->admin("GET", "requests")) {
    const bool hasAction = request.contains("action") && request["action"].is_string();
    // A request with no string action is summarised by its HTTP method.
    const std::string action = hasAction ? request["action"].get<std::string>() : request["method"].get<std::string>();
    summaries.push_back(request["service"].get<std::string>() + " " + action + " " + request["url"].get<std::string>());
  }
  return summaries;
}

std::vector<std::string> AccountSetupPeerTest::linesOf(const std::vector<SetupStep>& steps) {
  std::vector<std::string> lines;
  for (const SetupStep step : steps) {
    lines.push_back("setup " + std::string(rawValue(step)) + ": started");
    lines.push_back("setup " + std::string(rawValue(step)) + ": done");
  }
  return lines;
}

std::vector<std::pair<SetupStep, bool>> AccountSetupPeerTest::progressOf(const std::vector<SetupStep>& steps) {
  std::vector<std::pair<SetupStep, bool>> calls;
  for (const SetupStep step : steps) {
    calls.emplace_back(step, false);
    calls.emplace_back(step, true);
  }
  return calls;
}

std::vector<SetupStep> AccountSetupPeerTest::stepsWithout(const std::set<SetupStep>& left) {
  std::vector<SetupStep> steps;
  // The result keeps the order of allSetupSteps.
  for (const SetupStep step : allSetupSteps)
    if (!left.contains(step)) steps.push_back(step);
  return steps;
}

S3Client AccountSetupPeerTest::adminBucket(const std::string& bucket) const {
  // The AWSHTTP is built directly over the shared curl transport rather than through
  // requestPathWithoutPauses.
  return S3Client(
      std::make_shared<const AWSHTTP>(peer_->credentials(), peer_->endpoints(), CurlHTTPTransport::shared(), *log_),
      bucket);
}

}  // namespace zephalt::test
