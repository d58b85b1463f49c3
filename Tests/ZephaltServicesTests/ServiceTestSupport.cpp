#include "ServiceTestSupport.h"

#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltCore/Files.h"

namespace zephalt::test {

namespace fs = std::filesystem;

// MARK: RoutingTransport

void RoutingTransport::route(std::string from, std::string to) {
  std::lock_guard guard(mutex_);
  from_ = std::move(from);
  to_ = std::move(to);
}

HTTPResponse RoutingTransport::send(const HTTPRequest& request, std::stop_token stop, const HTTPBodyReceiver& receiver,
                                    const std::function<void(const HTTPResponse& head)>& statusKnown) {
  HTTPRequest routed = request;
  {
    std::lock_guard guard(mutex_);
    if (!from_.empty() && routed.url.starts_with(from_)) routed.url = to_ + routed.url.substr(from_.size());
  }
  return CurlHTTPTransport::shared().send(routed, std::move(stop), receiver, statusKnown);
}

// MARK: TestSignIn

RealStorageService::SignIn TestSignIn::pair() {
  return RealStorageService::SignIn{
      .login =
          [this, state = state_](const std::string& region, std::stop_token stop) {
            ++logins_;
            std::function<void(std::stop_token)> during;
            {
              std::lock_guard guard(state->mutex);
              state->regions.push_back(region);
              during = state->during;
            }
            if (during) during(stop);
            std::lock_guard guard(state->mutex);
            if (state->error) std::rethrow_exception(state->error);
            if (!state->credentials) throw std::runtime_error("no credentials for this sign-in");
            return *state->credentials;
          },
      .forget =
          [this] {
            ++forgets_;
            if (forgetFails_) throw fs::filesystem_error("cannot forget", std::make_error_code(std::errc::io_error));
          },
  };
}

void TestSignIn::willSucceed(AWSCredentials credentials) {
  std::lock_guard guard(state_->mutex);
  state_->credentials = std::move(credentials);
  state_->error = nullptr;
}

void TestSignIn::willFail(std::exception_ptr error) {
  std::lock_guard guard(state_->mutex);
  state_->error = std::move(error);
}

void TestSignIn::duringLogin(std::function<void(std::stop_token)> action) {
  std::lock_guard guard(state_->mutex);
  state_->during = std::move(action);
}

std::vector<std::string> TestSignIn::regions() const {
  std::lock_guard guard(state_->mutex);
  return state_->regions;
}

// MARK: StorageServicePeerTest

void StorageServicePeerTest::SetUp() {
  PeerTestSuite::SetUp();
  peer_->admin("DELETE", "state");
  // Twelve digits that no other test of this run uses.
  std::string digits;
  for (const std::uint8_t byte : secureRandomBytes(12)) digits += static_cast<char>('0' + byte % 10);
  account_ = "9" + digits.substr(1);
  peer_->setState({{"account", account_}});
  logFile_ = home_ / "logs" / "activity.log";
  log_ = std::make_unique<ActivityLog>(logFile_);
  signIn_.willSucceed(temporaryCredentials());
}

void StorageServicePeerTest::TearDown() {
  for (const auto account : {RealStorageService::limitedKeyAccount, AccountSetup::cloudFrontKeyAccount,
                             AccountSetup::cloudFrontKeyPairIDAccount})
    keychain_.remove(account);
}

std::unique_ptr<RealStorageService> StorageServicePeerTest::makeService(bool cloudFrontDownloads) {
  RealStorageService::Environment environment{
      .transport = &transport_,
      .log = log_.get(),
      .now = [this] { return clock_; },
      .pause = [](std::chrono::microseconds, const std::stop_token&) {},
  };
  return std::make_unique<RealStorageService>(support_, peer_->endpoints(), keychain_, signIn_.pair(),
                                              cloudFrontDownloads, partSize, std::move(environment));
}

AWSCredentials StorageServicePeerTest::temporaryCredentials(bool expired) {
  const std::string id = makeUUID();
  AWSCredentials credentials{.accessKeyID = "ASIA" + id.substr(0, 8),
                             .secretAccessKey = "session-secret/" + id,
                             .sessionToken = "session-token+" + id + "==",
                             .expiration = clock_ + std::chrono::hours(1)};
  peer_->addCredentials(credentials, expired);
  return credentials;
}

std::string StorageServicePeerTest::installAccount(std::optional<std::string> cloudFrontDomain) {
  const std::string bucket = "zephalt-" + account_ + "-test";
  if (!bucketMade_) peer_->createBucket(bucket);
  bucketMade_ = true;
  SetupResult setup{
      .accountID = account_,
      .bucket = bucket,
      .region = "us-east-1",
      .cloudFrontDomain = cloudFrontDomain,
      .cloudFrontKeyPairID = cloudFrontDomain ? std::optional<std::string>("K2JCJMDEHXQW5F") : std::nullopt,
      .limitedUserName = "zephalt-" + bucket.substr(bucket.size() - 6)};
  fs::create_directories(support_);
  writeFileAtomically(support_ / "account.json", RealStorageService::Account{setup, "owner@example.com"}.toJSON());
  const auto admin = peer_->credentials();
  storeKeyItem(RealStorageService::StoredKey{admin.accessKeyID, admin.secretAccessKey}.toJSON());
  return bucket;
}

void StorageServicePeerTest::storeKeyItem(std::string_view data) {
  keychain_.set(std::vector<std::uint8_t>(data.begin(), data.end()), RealStorageService::limitedKeyAccount);
}

S3Client StorageServicePeerTest::adminBucket(const std::string& bucket) const {
  return S3Client(requestPathWithoutPauses(peer_->credentials(), peer_->endpoints(), *log_), bucket);
}

void StorageServicePeerTest::storeThawed(const std::string& bucket, const std::string& key, std::string_view content) {
  adminBucket(bucket).putObject(key, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()),
                                "DEEP_ARCHIVE", std::nullopt, {});
  peer_->setRestore(bucket, key, AWSPeer::RestoreState::available);
  peer_->clearRequests();
}

std::vector<std::string> StorageServicePeerTest::requestLines() {
  std::vector<std::string> lines;
  for (const auto& request : peer_->requests()) {
    EXPECT_EQ(request.signature, "valid") << request.method << " " << request.url;
    lines.push_back(request.method + " " + request.url);
  }
  return lines;
}

std::string StorageServicePeerTest::logText() const {
  return fs::exists(logFile_) ? readFileContents(logFile_) : std::string();
}

std::string StorageServicePeerTest::accountFileText() const {
  const auto file = support_ / "account.json";
  return fs::exists(file) ? readFileContents(file) : std::string("(none)");
}

// MARK: Errors

std::exception_ptr thrownBy(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    return std::current_exception();
  }
  ADD_FAILURE() << "nothing was thrown";
  return nullptr;
}

std::string describe(const std::exception_ptr& error) {
  if (!error) return "(no error)";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "(not a std::exception)";
  }
}

std::string awsCode(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const AWSError& awsError) {
    return awsError.code();
  } catch (...) {
    return "(not an AWSError: " + describe(error) + ")";
  }
}

}  // namespace zephalt::test
