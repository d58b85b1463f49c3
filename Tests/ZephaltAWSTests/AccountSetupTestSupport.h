#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Support/AWS/AWSPeer.h"
#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/S3Client.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/UUID.h"

namespace zephalt::test {

/// The ownership mark a bucket of ours carries as its whole tag set, as the tagging document S3
/// takes.
inline constexpr const char* ownershipTagging =
    "<Tagging><TagSet><Tag><Key>zephalt</Key><Value>1</Value></Tag></TagSet></Tagging>";

/// Account setup against the AWS peer. Every test gets a fresh control plane under an account ID of
/// its own (so the buckets of other tests, which the shared S3 keeps, carry another prefix), a
/// Keychain service of its own on the test keyring, and an activity log in a temporary folder.
class AccountSetupPeerTest : public PeerTestSuite<AWSPeer> {
 public:
  static void SetUpTestSuite() { startPeer(); }

 protected:
  void SetUp() override;
  void TearDown() override;

  /// A setup over the peer with the administrator's key; pauses between retries are skipped and key
  /// probes pause 1 ms.
  AccountSetup makeSetup() const;
  /// Runs `setup`, recording its progress calls in `progress`.
  SetupOutcome run(const AccountSetup& setup, const std::optional<std::string>& email = "owner@example.com",
                   int budgetUSD = 5);

  /// The "setup …" lines of the activity log, without their time stamps.
  std::vector<std::string> setupLines() const;
  /// The requests the peer received since the test began (or the last `clearRequests`), as "service
  /// action-or-method path?query".
  std::vector<std::string> requestSummaries() const;

  /// Both lines and both progress calls of each step, in order.
  static std::vector<std::string> linesOf(const std::vector<SetupStep>& steps);
  static std::vector<std::pair<SetupStep, bool>> progressOf(const std::vector<SetupStep>& steps);
  /// Every step except `left`.
  static std::vector<SetupStep> stepsWithout(const std::set<SetupStep>& left);

  /// An admin's S3 client for `bucket` on the peer (to prepare buckets).
  S3Client adminBucket(const std::string& bucket) const;

  std::string account_;
  Keychain keychain_{"app.zephalt.test-" + makeUUID()};
  TemporaryFolder folder_;
  std::filesystem::path logFile_;
  std::unique_ptr<ActivityLog> log_;
  std::vector<std::pair<SetupStep, bool>> progress_;
};

}  // namespace zephalt::test
