// The whole life of an archive through the contract, against the S3 peer behind its
// signature-checking front, the scripted control plane and the CloudFront edge peer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "ServiceTestSupport.h"
#include "ZephaltAWS/AWSError.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::holds;
using test::thrownBy;
using testing::Each;
using testing::Eq;

std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31 % 251);
  return bytes;
}

class EndToEndTest : public test::StorageServicePeerTest {
 protected:
  void SetUp() override {
    StorageServicePeerTest::SetUp();
    // Small files that share bundles, an empty one, a name outside ASCII, deep folders and two
    // files in several parts each.
    test::writeTextFile(source_ / "empty.txt", "");
    test::writeTextFile(source_ / "notes/caf\xC3\xA9 menu.txt", "croissant");
    for (int i = 0; i < 12; ++i)
      test::writeTextFile(source_ / ("small/f" + std::to_string(i) + ".txt"), pattern(300 + i, 'a'));
    test::writeTextFile(source_ / "deep/a/b/c.txt", "deep down");
    test::writeTextFile(source_ / "big/one.bin", pattern(3 * partSize + 17, 'x'));
    test::writeTextFile(source_ / "big/exact.bin", pattern(partSize + 1, 'y'));
  }

  UploadJob job(const std::string& id) const {
    UploadJob job{.archiveID = id, .name = "source", .createdAt = currentDate()};
    job.scan = scanFolder(source_.path());
    job.plan = planArchive(job.scan.files, PlanMode::smartBundling, 10'000, 2'000, 1000);
    job.skipped = job.scan.skipped;
    return job;
  }

  static std::vector<std::string> keysOf(const ArchiveRecord& record) {
    std::vector<std::string> keys;
    for (const auto& object : record.objects) keys.push_back(object.key);
    return keys;
  }

  static std::vector<RestoreStatusUI::Case> casesOf(const std::map<std::string, RestoreStatusUI>& states) {
    std::vector<RestoreStatusUI::Case> cases;
    for (const auto& [key, state] : states) cases.push_back(state.kind());
    return cases;
  }

  /// Every file at `paths` below `folder` has its source's bytes.
  void expectSameAsSource(const fs::path& folder, const std::vector<std::string>& paths) const {
    for (const auto& path : paths) {
      SCOPED_TRACE(path);
      ASSERT_TRUE(fs::exists(folder / path));
      EXPECT_EQ(readFileContents(folder / path), readFileContents(source_ / path));
    }
  }

  test::TemporaryFolder source_;
};

/// The CloudFront edge peer serving the bucket's objects to URLs signed by the key pair setup
/// made, with the service's transport sending the distribution's domain to it.
class Distribution {
 public:
  Distribution(const std::string& domain, const std::string& keyPairID, const std::string& publicKeyPEM)
      : origin_(folder_ / "origin") {
    fs::create_directories(origin_);
    test::writeTextFile(folder_ / "public.pem", publicKeyPEM);
    edge_ = std::make_unique<test::TestPeer>(
        "cloudfront-edge.js", false,
        std::vector<std::string>{"--origin", origin_.string(), "--public-key", (folder_ / "public.pem").string(),
                                 "--key-pair-id", keyPairID, "--domain", domain});
  }
  /// Puts a copy of an object at the origin.
  void put(const std::string& key, std::string_view content) const { test::writeTextFile(origin_ / key, content); }
  test::TestPeer& edge() { return *edge_; }

 private:
  test::TemporaryFolder folder_;
  fs::path origin_;
  std::unique_ptr<test::TestPeer> edge_;
};

TEST_F(EndToEndTest, SetupUploadRestoreDownloadByBothRoutesAndDelete) {
  auto service = makeService(/*cloudFrontDownloads=*/true);
  const AWSCredentials signIn = temporaryCredentials();
  signIn_.willSucceed(signIn);
  service->signIn({});
  const SetupInfoUI info = service->runSetup("owner@example.com", {}, {});
  ASSERT_TRUE(info.cloudFrontDomain.has_value());
  const auto account = RealStorageService::Account::fromJSON(accountFileText());

  // Upload.
  std::vector<UploadProgressUI> reports;
  const ArchiveRecord record =
      service->upload(job("e2e-1"), [&](const UploadProgressUI& report) { reports.push_back(report); }, {});
  ASSERT_EQ(record.status, ArchiveStatus::complete);
  ASSERT_EQ(record.files.size(), 17u);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().fraction(), 1.0);
  const std::vector<std::string> keys = keysOf(record);
  S3Client bucket = adminBucket(info.bucket);
  for (const auto& key : keys) EXPECT_EQ(bucket.headObject(key, {})->storageClass, "DEEP_ARCHIVE") << key;

  // Restore: nothing asked yet, then the Bulk thaw runs, then the copies are there.
  EXPECT_THAT(casesOf(service->restoreStatus(keys, {})), Each(Eq(RestoreStatusUI::Case::notRequested)));
  service->requestRestore(keys, RestoreTierUI::economy, 3, {});
  int asked = 0;
  for (const auto& restore : peer_->restores())
    if (restore["object"].get<std::string>().starts_with(info.bucket + "/")) {
      EXPECT_EQ(restore["tier"], "Bulk");
      EXPECT_EQ(restore["days"], 3);
      ++asked;
    }
  EXPECT_EQ(asked, static_cast<int>(keys.size()));
  EXPECT_THAT(casesOf(service->restoreStatus(keys, {})), Each(Eq(RestoreStatusUI::Case::inProgress)));
  for (const auto& key : keys) peer_->setRestore(info.bucket, key, test::AWSPeer::RestoreState::available);
  EXPECT_THAT(casesOf(service->restoreStatus(keys, {})), Each(Eq(RestoreStatusUI::Case::available)));

  // Download by presigned S3 URLs.
  const std::vector<std::string> paths{"notes/caf\xC3\xA9 menu.txt", "small/f3.txt", "empty.txt", "big/one.bin",
                                       "deep/a/b/c.txt"};
  test::TemporaryFolder bySigned;
  makeService(/*cloudFrontDownloads=*/false)->download(paths, record, bySigned.path(), {});
  expectSameAsSource(bySigned.path(), paths);

  // Download through CloudFront: the edge serves copies of the objects to URLs signed with the
  // key pair setup made and CloudFront trusts.
  const std::string keyPairID = account.setup.cloudFrontKeyPairID.value();
  Distribution distribution(*info.cloudFrontDomain, keyPairID,
                            peer_->state()["cloudfront"]["publicKeys"][keyPairID]["encodedKey"].get<std::string>());
  for (const auto& key : keys) distribution.put(key, bucket.getObject(key, std::nullopt, {}));
  transport_.route("https://" + *info.cloudFrontDomain, distribution.edge().url());
  peer_->clearRequests();
  test::TemporaryFolder byCloudFront;
  service->download(paths, record, byCloudFront.path(), {});
  expectSameAsSource(byCloudFront.path(), paths);
  EXPECT_TRUE(peer_->requests().empty());  // nothing went to S3
  const auto edgeRequests = distribution.edge().requests();
  EXPECT_FALSE(edgeRequests.empty());
  for (const auto& request : edgeRequests) EXPECT_EQ(request.signature, "valid") << request.url;

  // Deletion leaves the bucket without the archive's objects and its catalog.
  service->deleteArchive(record, {});
  for (const auto& key : keys) EXPECT_FALSE(bucket.headObject(key, {}).has_value()) << key;
  EXPECT_FALSE(bucket.headObject("catalog/e2e-1.json", {}).has_value());

  // Nothing secret was written anywhere along the way.
  const auto stored = keychain_.get(RealStorageService::limitedKeyAccount);
  const auto limited = RealStorageService::StoredKey::fromJSON(std::string(stored->begin(), stored->end()));
  std::vector<std::string> secrets{signIn.secretAccessKey, *signIn.sessionToken, limited.secretAccessKey,
                                   peer_->credentials().secretAccessKey};
  std::string written = logText();
  for (const auto& entry : fs::recursive_directory_iterator(home_.path()))
    if (entry.is_regular_file()) written += readFileContents(entry.path());
  ASSERT_FALSE(logText().empty());
  for (const auto& secret : secrets) EXPECT_EQ(written.find(secret), std::string::npos) << secret;
  EXPECT_FALSE(std::regex_search(written, std::regex("Signature=[0-9A-Za-z~_-]{16}")));
}

TEST_F(EndToEndTest, NoSecretReachesAnErrorText) {
  auto service = makeService();
  const AWSCredentials signIn = temporaryCredentials();
  signIn_.willSucceed(signIn);
  service->signIn({});
  service->runSetup("owner@example.com", {}, {});
  const auto stored = keychain_.get(RealStorageService::limitedKeyAccount);
  const auto limited = RealStorageService::StoredKey::fromJSON(std::string(stored->begin(), stored->end()));

  std::vector<std::exception_ptr> errors;
  // AWS refusing the request, and refusing the key.
  peer_->script({{"match", {{"service", "s3"}}}, {"times", 8}, {"status", 403}, {"code", "AccessDenied"}});
  errors.push_back(thrownBy([&] { service->upload(job("e2e-2"), {}, {}); }));
  peer_->clearScript();
  storeKeyItem(RealStorageService::StoredKey{limited.accessKeyID, "wrong"}.toJSON());
  errors.push_back(thrownBy([&] { service->restoreStatus({"k"}, {}); }));
  // A sign-in that ran out, and a budget change whose creation failed.
  signIn_.willSucceed(temporaryCredentials(/*expired=*/true));
  service->signIn({});
  errors.push_back(thrownBy([&] { service->runSetup("owner@example.com", {}, {}); }));
  signIn_.willSucceed(signIn);
  peer_->script({{"match", {{"action", "CreateBudget"}}}, {"status", 400}, {"code", "InvalidParameterException"}});
  errors.push_back(thrownBy([&] { service->updateBudget(Decimal(3), {}); }));

  for (const auto& error : errors) {
    const std::string text = test::describe(error);
    for (const auto& secret : {signIn.secretAccessKey, *signIn.sessionToken, limited.secretAccessKey})
      EXPECT_EQ(text.find(secret), std::string::npos) << text;
  }
}

TEST_F(EndToEndTest, ACancelledUploadResumesWithoutSendingAStoredPartAgain) {
  installAccount();
  const std::string id = "e2e-3";
  const std::string bigKey = fileObjectKey(id, "big/one.bin");
  std::stop_source stop;
  std::int64_t beforeBig = 0;
  const auto cancelAfterAPartOfTheBigFile = [&](const UploadProgressUI& report) {
    if (report.currentObject != bigKey)
      beforeBig = report.bytesDone;
    else if (report.bytesDone >= beforeBig + partSize)
      stop.request_stop();
  };
  EXPECT_THROW(makeService()->upload(job(id), cancelAfterAPartOfTheBigFile, stop.get_token()), OperationCancelled);
  EXPECT_TRUE(fs::exists(support_ / "upload-state" / id));
  const auto firstRun = peer_->requests();
  peer_->clearRequests();

  // Later, another service on the same folder goes on.
  const ArchiveRecord record = makeService()->upload(job(id), {}, {});
  EXPECT_EQ(record.status, ArchiveStatus::complete);
  EXPECT_FALSE(fs::exists(support_ / "upload-state" / id));

  // Each stored part and object went out once over both runs.
  std::map<std::string, int> stores;
  int bigPartsInFirstRun = 0;
  const auto count = [&](const std::vector<test::RecordedRequest>& requests, bool first) {
    for (const auto& request : requests) {
      if (request.method != "PUT" || request.status != 200) continue;
      std::smatch part;
      std::string what = request.url.substr(0, request.url.find('?'));
      if (std::regex_search(request.url, part, std::regex("[?&]partNumber=([0-9]+)"))) {
        what += " part " + part[1].str();
        if (first && request.url.find("/files/big/one.bin") != std::string::npos) ++bigPartsInFirstRun;
      }
      ++stores[what];
    }
  };
  count(firstRun, true);
  count(peer_->requests(), false);
  EXPECT_GE(bigPartsInFirstRun, 1);
  EXPECT_LT(bigPartsInFirstRun, 4);
  for (const auto& [what, times] : stores) EXPECT_EQ(times, 1) << what;
  EXPECT_TRUE(adminBucket("zephalt-" + account_ + "-test").headObject("catalog/" + id + ".json", {}).has_value());
}

}  // namespace
}  // namespace zephalt
