#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Support/AWS/AWSPeer.h"
#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/HTTPTransport.h"
#include "ZephaltAWS/Keychain.h"
#include "ZephaltAWS/S3Client.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/UUID.h"
#include "ZephaltServices/RealStorageService.h"

namespace zephalt::test {

/// The real transport, with requests under one URL prefix sent to another address instead (as a
/// hosts-file entry would send a distribution's domain to a loopback edge). Without a route it
/// passes everything on unchanged.
class RoutingTransport final : public HTTPTransport {
 public:
  /// Sends requests whose URL begins with `from` to `to` followed by the rest of the URL.
  void route(std::string from, std::string to);

  HTTPResponse send(const HTTPRequest& request, std::stop_token stop, const HTTPBodyReceiver& receiver = {},
                    const std::function<void(const HTTPResponse& head)>& statusKnown = {}) override;

 private:
  std::mutex mutex_;
  std::string from_;
  std::string to_;
};

/// A browser sign-in for tests: hands over the credentials it was given, or throws the error it
/// was given, and counts its calls. Safe from any thread.
class TestSignIn {
 public:
  /// The pair for the service; it shares this object's state, which must outlive the service.
  RealStorageService::SignIn pair();

  void willSucceed(AWSCredentials credentials);
  void willFail(std::exception_ptr error);
  /// Makes `forget` throw.
  void forgetFails() { forgetFails_ = true; }
  /// Runs inside `login` before it answers (to hold a sign-in open).
  void duringLogin(std::function<void(std::stop_token)> action);

  int logins() const { return logins_; }
  int forgets() const { return forgets_; }
  /// The regions the logins were asked for.
  std::vector<std::string> regions() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::optional<AWSCredentials> credentials;
    std::exception_ptr error;
    std::function<void(std::stop_token)> during;
    std::vector<std::string> regions;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::atomic<int> logins_ = 0;
  std::atomic<int> forgets_ = 0;
  std::atomic<bool> forgetFails_ = false;
};

/// The real storage service against the AWS peer. Each test gets a fresh control plane under an
/// account ID of its own (the buckets of other tests stay in the shared S3, under other names), a
/// Keychain service of its own on the test keyring, a support folder, an activity log, and a
/// sign-in that hands over temporary credentials the peer accepts.
class StorageServicePeerTest : public PeerTestSuite<AWSPeer> {
 public:
  static void SetUpTestSuite() { startPeer(); }

 protected:
  /// Small enough that a few MiB make several parts.
  static constexpr std::int64_t partSize = 1024 * 1024;

  void SetUp() override;
  void TearDown() override;

  /// A service on the test's folder, Keychain, sign-in, transport and log, with no pauses
  /// between retries and `clock_` as its clock.
  std::unique_ptr<RealStorageService> makeService(bool cloudFrontDownloads = true);

  /// Temporary credentials that the peer accepts (with `expired`, refuses as "ExpiredToken"),
  /// expiring an hour after `clock_`'s time.
  AWSCredentials temporaryCredentials(bool expired = false);

  /// A set-up account without running setup: a bucket of the test's own (made at the first
  /// call), "account.json" for it and the peer's administrator key as the limited key. Returns
  /// the bucket.
  std::string installAccount(std::optional<std::string> cloudFrontDomain = std::nullopt);
  /// Writes the Keychain's limited-key item as it is.
  void storeKeyItem(std::string_view data);

  /// An administrator's S3 client for `bucket`.
  S3Client adminBucket(const std::string& bucket) const;
  /// Stores `content` in `bucket` under `key` in Deep Archive, thawed; not recorded.
  void storeThawed(const std::string& bucket, const std::string& key, std::string_view content);

  /// Requests whose signature the peer checked, as "METHOD path?query", since the test began or
  /// the last `clearRequests`.
  std::vector<std::string> requestLines();

  std::string logText() const;
  std::string accountFileText() const;

  std::string account_;
  Keychain keychain_{"app.zephalt.test-" + makeUUID()};
  TemporaryFolder home_;
  std::filesystem::path support_ = home_ / "Zephalt";
  std::unique_ptr<ActivityLog> log_;
  std::filesystem::path logFile_;
  RoutingTransport transport_;
  TestSignIn signIn_;
  Date clock_ = currentDate();

 private:
  bool bucketMade_ = false;
};

/// Runs `call` and returns the exception it throws, as a pointer; fails the test when none.
std::exception_ptr thrownBy(const std::function<void()>& call);

/// Whether `error` holds an exception of type `E`.
template <class E>
bool holds(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const E&) {
    return true;
  } catch (...) {
    return false;
  }
}

/// The description of the error in `error` (what()), for messages.
std::string describe(const std::exception_ptr& error);

/// The code of the `AWSError` in `error`, or "(not an AWSError: <what>)".
std::string awsCode(const std::exception_ptr& error);

}  // namespace zephalt::test
