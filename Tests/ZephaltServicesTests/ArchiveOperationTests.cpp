// Uploads, restores, downloads, deletion and the budget on an installed account, and how their
// failures reach the caller.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "ServiceTestSupport.h"
#include "Support/TestDates.h"
#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltAWS/CloudFrontKeys.h"
#include "ZephaltAWS/Restore.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::holds;
using test::thrownBy;
using testing::ElementsAre;
using testing::HasSubstr;

/// A record of files stored as objects of their own, each under "archives/<id>/files/<path>".
ArchiveRecord recordOf(const std::string& id, const std::vector<std::pair<std::string, std::string>>& files) {
  ArchiveRecord record{.id = id, .name = id, .status = ArchiveStatus::complete};
  for (const auto& [path, content] : files) {
    const std::string key = "archives/" + id + "/files/" + path;
    const auto size = static_cast<std::int64_t>(content.size());
    record.files.push_back({path, size, {}, StoredLocation::object(key)});
    record.objects.push_back({key, size, {}, false, std::nullopt});
  }
  return record;
}

class ArchiveOperationTest : public test::StorageServicePeerTest {
 protected:
  void SetUp() override {
    StorageServicePeerTest::SetUp();
    bucket_ = installAccount();
  }

  /// Stores the record's files, thawed, and its catalog object.
  ArchiveRecord storeRecord(const std::string& id, const std::vector<std::pair<std::string, std::string>>& files) {
    const ArchiveRecord record = recordOf(id, files);
    for (std::size_t i = 0; i < files.size(); ++i) storeThawed(bucket_, record.objects[i].key, files[i].second);
    storeThawed(bucket_, "catalog/" + id + ".json", "{}");
    return record;
  }

  /// An upload of a small folder: one bundle and one file of its own.
  UploadJob smallJob(const std::string& id) {
    test::writeTextFile(source_ / "a.txt", "alpha");
    test::writeTextFile(source_ / "big.bin", std::string(20'000, 'b'));
    UploadJob job{.archiveID = id, .name = "source", .createdAt = currentDate()};
    job.scan = scanFolder(source_.path());
    job.plan = planArchive(job.scan.files, PlanMode::smartBundling, 10'000, 2'000, 1000);
    return job;
  }

  bool exists(const std::string& key) { return adminBucket(bucket_).headObject(key, {}).has_value(); }

  /// The four operations signed with the limited key, each on its own object.
  std::vector<std::pair<std::string, std::function<void(RealStorageService&)>>> limitedKeyOperations() {
    const ArchiveRecord record = storeRecord("d1", {{"a.txt", "alpha"}});
    return {
        {"upload", [this](RealStorageService& s) { s.upload(smallJob("u1"), {}, {}); }},
        {"requestRestore",
         [](RealStorageService& s) { s.requestRestore({"archives/d1/files/a.txt"}, RestoreTierUI::economy, 3, {}); }},
        {"restoreStatus", [](RealStorageService& s) { s.restoreStatus({"archives/d1/files/a.txt"}, {}); }},
        {"download", [this, record](RealStorageService& s) { s.download({"a.txt"}, record, target_.path(), {}); }},
    };
  }

  std::string bucket_;
  test::TemporaryFolder source_;
  test::TemporaryFolder target_;
};

// MARK: Rejected keys and other failures

TEST_F(ArchiveOperationTest, AKeyAWSRefusesIsKeyRejectedEverywhere) {
  auto service = makeService(/*cloudFrontDownloads=*/false);
  const auto admin = peer_->credentials();
  const std::vector<std::pair<std::string, RealStorageService::StoredKey>> keys{
      {"unknown key", {"AKIAUNKNOWNKEY000000", admin.secretAccessKey}},
      {"wrong secret", {admin.accessKeyID, "not-the-secret"}},
  };
  for (const auto& [operation, call] : limitedKeyOperations()) {
    for (const auto& [keyName, key] : keys) {
      SCOPED_TRACE(operation + ", " + keyName);
      storeKeyItem(key.toJSON());
      const auto error = thrownBy([&] { call(*service); });
      EXPECT_TRUE(holds<KeyRejected>(error)) << test::describe(error);
    }
  }
}

TEST_F(ArchiveOperationTest, RejectedKeyCodesAreKeyRejectedAndOtherRepliesPassUnchanged) {
  auto service = makeService(/*cloudFrontDownloads=*/false);
  struct Reply {
    int status;
    std::string code;
    bool rejected;
  };
  const std::vector<Reply> replies{{403, "InvalidAccessKeyId", true},
                                   {403, "SignatureDoesNotMatch", true},
                                   {403, "InvalidClientTokenId", true},
                                   {403, "AccessDenied", false},
                                   {403, "AllAccessDisabled", false}};
  for (const auto& [operation, call] : limitedKeyOperations()) {
    for (const auto& reply : replies) {
      SCOPED_TRACE(operation + ", " + reply.code);
      // Every S3 request, the listing probe after a bodiless HEAD refusal included.
      peer_->script({{"match", {{"service", "s3"}}}, {"times", 20}, {"status", reply.status}, {"code", reply.code}});
      const auto error = thrownBy([&] { call(*service); });
      if (reply.rejected)
        EXPECT_TRUE(holds<KeyRejected>(error)) << test::describe(error);
      else
        EXPECT_EQ(test::awsCode(error), reply.code);
      peer_->clearScript();
    }
  }
}

TEST_F(ArchiveOperationTest, SlowDownThatOutlastsTheRetriesFailsTheUploadWithIt) {
  auto service = makeService();
  peer_->script({{"match", {{"method", "PUT"}}}, {"times", 4}, {"status", 503}, {"code", "SlowDown"}});
  const auto error = thrownBy([&] { service->upload(smallJob("u2"), {}, {}); });
  EXPECT_EQ(test::awsCode(error), "SlowDown");
  EXPECT_TRUE(peer_->remainingScript().empty());
}

TEST_F(ArchiveOperationTest, AStopDuringATransferIsOperationCancelled) {
  adminBucket(bucket_).putObject("t/1", {}, "DEEP_ARCHIVE", std::nullopt, {});
  peer_->script({{"match", {{"method", "HEAD"}}}, {"fault", "stall"}, {"ms", 20'000}});
  auto service = makeService();
  std::stop_source stop;
  auto stopper = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  const auto started = std::chrono::steady_clock::now();
  const auto error = thrownBy([&] { service->restoreStatus({"t/1"}, stop.get_token()); });
  EXPECT_TRUE(holds<OperationCancelled>(error)) << test::describe(error);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

// MARK: Uploads

TEST_F(ArchiveOperationTest, UploadForwardsEveryReportOnTheCallingThread) {
  auto service = makeService();
  const UploadJob job = smallJob("u3");
  std::vector<UploadProgressUI> reports;
  std::set<std::thread::id> threads;
  const ArchiveRecord record = service->upload(job,
                                               [&](const UploadProgressUI& report) {
                                                 reports.push_back(report);
                                                 threads.insert(std::this_thread::get_id());
                                               },
                                               {});
  EXPECT_EQ(record.id, "u3");
  EXPECT_EQ(record.status, ArchiveStatus::complete);
  EXPECT_EQ(record.files.size(), 2u);
  EXPECT_TRUE(exists("catalog/u3.json"));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().bytesDone, reports.back().bytesTotal);
  EXPECT_EQ(reports.back().fraction(), 1.0);
  EXPECT_THAT(threads, ElementsAre(std::this_thread::get_id()));
  // The state folder is the support folder's, and a finished upload leaves none behind.
  EXPECT_FALSE(fs::exists(support_ / "upload-state" / "u3"));
}

// MARK: Restores

TEST_F(ArchiveOperationTest, RestoreRequestsSendTheTierAndDaysInOrder) {
  auto service = makeService();
  for (const std::string key : {"r/1", "r/2", "r/3"})
    adminBucket(bucket_).putObject(key, {}, "DEEP_ARCHIVE", std::nullopt, {});
  service->requestRestore({"r/1", "r/2"}, RestoreTierUI::economy, 3, {});
  service->requestRestore({"r/3"}, RestoreTierUI::standard, 7, {});
  std::vector<std::string> restores;
  for (const auto& restore : peer_->restores())
    if (restore["object"].get<std::string>().starts_with(bucket_ + "/"))
      restores.push_back(restore["object"].get<std::string>() + " " + restore["tier"].get<std::string>() + " " +
                         std::to_string(restore["days"].get<int>()));
  EXPECT_THAT(restores, ElementsAre(bucket_ + "/r/1 Bulk 3", bucket_ + "/r/2 Bulk 3", bucket_ + "/r/3 Standard 7"));
  // Asking again while the thaw runs counts as asked.
  EXPECT_NO_THROW(service->requestRestore({"r/1"}, RestoreTierUI::economy, 3, {}));
}

TEST_F(ArchiveOperationTest, RestoreStatusMapsEveryStateAndFailsWholeOnAMissingObject) {
  auto service = makeService();
  for (const std::string key : {"s/none", "s/thawing", "s/ready"})
    adminBucket(bucket_).putObject(key, {}, "DEEP_ARCHIVE", std::nullopt, {});
  const Date until = test::utc(2031, 5, 6, 0, 0, 0);
  peer_->setRestore(bucket_, "s/thawing", test::AWSPeer::RestoreState::inProgress);
  peer_->setRestore(bucket_, "s/ready", test::AWSPeer::RestoreState::available, until);

  const auto states = service->restoreStatus({"s/none", "s/thawing", "s/ready"}, {});
  EXPECT_EQ(states, (std::map<std::string, RestoreStatusUI>{{"s/none", RestoreStatusUI::notRequested()},
                                                            {"s/thawing", RestoreStatusUI::inProgress()},
                                                            {"s/ready", RestoreStatusUI::available(until)}}));

  peer_->clearRequests();
  const auto error = thrownBy([&] { service->restoreStatus({"s/ready", "s/gone"}, {}); });
  ASSERT_TRUE(holds<RestoreError>(error)) << test::describe(error);
  try {
    std::rethrow_exception(error);
  } catch (const RestoreError& restoreError) {
    EXPECT_EQ(restoreError, RestoreError::objectMissing("s/gone"));
  }
  EXPECT_THAT(requestLines(), ElementsAre(HasSubstr("HEAD /" + bucket_ + "/s/ready"), HasSubstr("/s/gone")));
}

// MARK: Downloads

TEST_F(ArchiveOperationTest, DownloadRouteFollowsTheAccountAndTheSwitch) {
  // No distribution: presigned S3 URLs, CloudFront downloads on or off.
  EXPECT_TRUE(std::holds_alternative<DownloadRoute::S3Presigned>(makeService(true)->downloadRoute().value));

  installAccount("d111111abcdef8.cloudfront.net");
  const PrivateKey key = CloudFrontKeys::generate();
  // A distribution without its key pair in the Keychain.
  EXPECT_TRUE(holds<SavedKeyUnavailable>(thrownBy([&] { makeService(true)->downloadRoute(); })));
  EXPECT_TRUE(std::holds_alternative<DownloadRoute::S3Presigned>(makeService(false)->downloadRoute().value));

  keychain_.set(CloudFrontKeys::externalRepresentation(key).bytes(), AccountSetup::cloudFrontKeyAccount);
  keychain_.set({'K', '1'}, AccountSetup::cloudFrontKeyPairIDAccount);
  const auto route = makeService(true)->downloadRoute();
  const auto* cloudFront = std::get_if<DownloadRoute::CloudFront>(&route.value);
  ASSERT_NE(cloudFront, nullptr);
  EXPECT_EQ(cloudFront->domain, "d111111abcdef8.cloudfront.net");
  EXPECT_EQ(cloudFront->keyPairID, "K1");

  // Bytes that are no private key count as no key pair.
  keychain_.set({1, 2, 3}, AccountSetup::cloudFrontKeyAccount);
  EXPECT_TRUE(holds<SavedKeyUnavailable>(thrownBy([&] { makeService(true)->downloadRoute(); })));
}

TEST_F(ArchiveOperationTest, AMissingSigningKeyFailsTheDownloadBeforeAnyRequest) {
  const ArchiveRecord record = storeRecord("d2", {{"a.txt", "alpha"}});
  installAccount("d111111abcdef8.cloudfront.net");
  auto service = makeService();
  const auto error = thrownBy([&] { service->download({"a.txt"}, record, target_.path(), {}); });
  EXPECT_TRUE(holds<SavedKeyUnavailable>(error)) << test::describe(error);
  EXPECT_TRUE(peer_->requests().empty());
  EXPECT_TRUE(fs::is_empty(target_.path()));
}

TEST_F(ArchiveOperationTest, DownloadStopsAtTheFirstFailingPathAndKeepsWhatItWrote) {
  const ArchiveRecord record = storeRecord("d3", {{"a.txt", "alpha"}, {"c/d.txt", "delta"}});
  auto service = makeService();
  const auto error = thrownBy([&] { service->download({"a.txt", "nope.txt", "c/d.txt"}, record, target_.path(), {}); });
  EXPECT_TRUE(holds<RestoreError>(error)) << test::describe(error);
  EXPECT_EQ(readFileContents(target_ / "a.txt"), "alpha");
  EXPECT_FALSE(fs::exists(target_ / "c"));

  peer_->clearRequests();
  EXPECT_NO_THROW(service->download({}, record, target_.path(), {}));
  EXPECT_TRUE(peer_->requests().empty());
  // Never overwriting: a second download of the same file is placed beside it.
  service->download({"a.txt"}, record, target_.path(), {});
  EXPECT_EQ(readFileContents(target_ / "a (restored).txt"), "alpha");
}

// MARK: Deletion

TEST_F(ArchiveOperationTest, DeletionRemovesTheLiveObjectsThenTheCatalog) {
  ArchiveRecord record = storeRecord("x1", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  storeThawed(bucket_, "archives/x1/files/old", "0");
  record.objects.insert(record.objects.begin() + 1,
                        StoredObject{"archives/x1/files/old", 1, {}, true, currentDate()});  // deleted before
  auto service = makeService();
  service->deleteArchive(record, {});
  EXPECT_THAT(requestLines(),
              ElementsAre("DELETE /" + bucket_ + "/archives/x1/files/a", "DELETE /" + bucket_ + "/archives/x1/files/b",
                          "DELETE /" + bucket_ + "/archives/x1/files/c", "DELETE /" + bucket_ + "/catalog/x1.json"));
  for (const std::string key : {"archives/x1/files/a", "archives/x1/files/b", "catalog/x1.json"})
    EXPECT_FALSE(exists(key)) << key;
  EXPECT_EQ(signIn_.logins(), 1);
  EXPECT_EQ(signIn_.forgets(), 1);
}

TEST_F(ArchiveOperationTest, DeletingARecordWithoutLiveObjectsDeletesOnlyItsCatalog) {
  ArchiveRecord record = storeRecord("x2", {{"a", "1"}});
  record.objects.front().deletedAt = currentDate();
  makeService()->deleteArchive(record, {});
  EXPECT_THAT(requestLines(), ElementsAre("DELETE /" + bucket_ + "/catalog/x2.json"));
}

TEST_F(ArchiveOperationTest, AFailureAtTheSecondOfThreeDeletesIsDeleteIncomplete) {
  const ArchiveRecord record = storeRecord("x3", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  peer_->script({{"match", {{"method", "DELETE"}, {"path", "/" + bucket_ + "/archives/x3/files/b"}}},
                 {"times", 4},
                 {"status", 403},
                 {"code", "AccessDenied"}});
  auto service = makeService();
  const auto error = thrownBy([&] { service->deleteArchive(record, {}); });
  EXPECT_TRUE(holds<DeleteIncomplete>(error)) << test::describe(error);
  EXPECT_FALSE(exists("archives/x3/files/a"));
  EXPECT_TRUE(exists("archives/x3/files/b"));
  EXPECT_TRUE(exists("archives/x3/files/c"));
  EXPECT_TRUE(exists("catalog/x3.json"));

  // A retry walks the list again and finishes.
  peer_->clearScript();
  service->deleteArchive(record, {});
  EXPECT_FALSE(exists("catalog/x3.json"));
}

// MARK: Budget

TEST_F(ArchiveOperationTest, UpdateBudgetReplacesTheAlertWithTheStoredAddress) {
  auto service = makeService();
  service->updateBudget(Decimal("12.5"), {});
  const auto budget = peer_->state()["budgets"]["Zephalt monthly"];
  EXPECT_EQ(budget["Budget"]["BudgetLimit"]["Amount"], "12.5");
  EXPECT_THAT(budget["NotificationsWithSubscribers"].dump(), HasSubstr("owner@example.com"));
  EXPECT_EQ(signIn_.logins(), 1);
  EXPECT_EQ(signIn_.forgets(), 1);
}

TEST_F(ArchiveOperationTest, ABudgetRemovedButNotReplacedIsBudgetAlertOff) {
  auto service = makeService();
  peer_->script({{"match", {{"action", "CreateBudget"}}}, {"status", 400}, {"code", "InvalidParameterException"}});
  const auto error = thrownBy([&] { service->updateBudget(Decimal(20), {}); });
  EXPECT_TRUE(holds<BudgetAlertOff>(error)) << test::describe(error);

  // A refused deletion of the old budget changed nothing and is AWS's error as it came.
  peer_->script({{"match", {{"action", "DeleteBudget"}}}, {"status", 400}, {"code", "AccessDeniedException"}});
  EXPECT_EQ(test::awsCode(thrownBy([&] { service->updateBudget(Decimal(20), {}); })), "AccessDeniedException");
}

}  // namespace
}  // namespace zephalt
