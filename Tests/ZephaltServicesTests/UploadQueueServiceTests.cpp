// The upload queue over the real storage service against the S3 peer: an upload paused midway
// and resumed ends with the same bucket and catalog as one that ran straight through.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceTestSupport.h"
#include "Support/TestDates.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadQueue.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <class Predicate>
bool processEventsUntil(Predicate done, std::chrono::seconds limit = 60s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

/// Passes uploads to the real service; the upload of `pausedID` stops in the middle of its first
/// part report after the first part until the run is stopped, so the test can pause it right there.
class MidwayStop final : public StorageService {
 public:
  MidwayStop(std::shared_ptr<StorageService> real, std::string pausedID)
      : real_(std::move(real)), pausedID_(std::move(pausedID)) {}

  ArchiveRecord upload(const UploadJob& job, const UploadProgressCallback& progress, std::stop_token stop) override {
    if (job.archiveID != pausedID_) return real_->upload(job, progress, stop);
    const auto held = [&, stop](const UploadProgressUI& report) {
      progress(report);
      if (report.bytesDone == 0 || report.bytesDone >= report.bytesTotal) return;
      std::unique_lock lock(mutex_);
      if (reached_) return;
      reached_ = true;
      std::condition_variable_any().wait_for(lock, stop, 60s, [] { return false; });
    };
    return real_->upload(job, held, stop);
  }
  bool reached() const {
    std::lock_guard lock(mutex_);
    return reached_;
  }

  void signIn(std::stop_token stop) override { real_->signIn(stop); }
  SetupInfoUI runSetup(const std::string& email, const SetupProgress& progress, std::stop_token stop) override {
    return real_->runSetup(email, progress, stop);
  }
  void requestRestore(const std::vector<std::string>& keys, RestoreTierUI tier, int days,
                      std::stop_token stop) override {
    real_->requestRestore(keys, tier, days, stop);
  }
  std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>& keys,
                                                       std::stop_token stop) override {
    return real_->restoreStatus(keys, stop);
  }
  void download(const std::vector<std::string>& paths, const ArchiveRecord& record, const fs::path& folder,
                std::stop_token stop) override {
    real_->download(paths, record, folder, stop);
  }
  void deleteArchive(const ArchiveRecord& record, std::stop_token stop) override { real_->deleteArchive(record, stop); }
  void updateBudget(const Decimal& usd, std::stop_token stop) override { real_->updateBudget(usd, stop); }
  void reconnect(std::stop_token stop) override { real_->reconnect(stop); }

 private:
  std::shared_ptr<StorageService> real_;
  const std::string pausedID_;
  mutable std::mutex mutex_;
  bool reached_ = false;
};

/// `record` as if it had been stored under `to` at no particular time: its id and every object key
/// renamed, the objects' upload dates (which the store's clock gives) cleared.
ArchiveRecord renamed(ArchiveRecord record, const std::string& from, const std::string& to) {
  const auto rename = [&](const std::string& key) {
    const std::string prefix = "archives/" + from + "/";
    return key.starts_with(prefix) ? "archives/" + to + "/" + key.substr(prefix.size()) : key;
  };
  record.id = to;
  for (auto& object : record.objects) {
    object.key = rename(object.key);
    object.uploadedAt = {};
  }
  for (auto& file : record.files) {
    std::visit([&](auto& location) { location.objectKey = rename(location.objectKey); }, file.location.value);
  }
  return record;
}

class UploadQueueServiceTest : public test::StorageServicePeerTest {
 protected:
  static void SetUpTestSuite() {
    StorageServicePeerTest::SetUpTestSuite();
    // The queue hands its workers' results to the GUI thread through the application object. A
    // widget application, offscreen, so the wizard's tests in the same process find what they need.
    static int argc = 1;
    static char name[] = "ZephaltServicesTests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
  }

  QueuedUpload uploadOf(const std::string& id) const {
    ScanResult scan = scanFolder(source_.path());
    QueuedUpload upload{.archiveID = id, .name = "source", .rootPath = scan.root.string()};
    upload.plan = planArchive(scan.files, PlanMode::smartBundling, 10'000, 2'000, 1000);
    upload.files = std::move(scan.files);
    upload.skipped = std::move(scan.skipped);
    upload.createdAt = test::utc(2026, 3, 14, 9, 30, 5);
    return upload;
  }

  test::TemporaryFolder source_;
};

TEST_F(UploadQueueServiceTest, APausedAndResumedUploadEqualsAnUninterruptedOne) {
  const std::string bucket = installAccount();
  for (int i = 0; i < 8; ++i)
    test::writeTextFile(source_ / ("small/f" + std::to_string(i) + ".txt"), std::string(700 + i, 'a' + i));
  test::writeTextFile(source_ / "big/one.bin", std::string(3 * partSize + 17, 'x'));
  test::writeTextFile(source_ / "big/two.bin", std::string(partSize + 1, 'y'));

  LocalStore store(home_ / "store");
  auto service = std::make_shared<MidwayStop>(std::shared_ptr<StorageService>(makeService()), "paused");
  auto amazon = std::make_shared<FakeAmazonPhotosHelper>(home_ / "Amazon Photos", true, true);
  UploadQueue queue(store, service, amazon, PriceTable::usEast1(), currentDate);
  std::vector<std::string> finished;
  queue.setOnFinished([&](const ArchiveRecord& record) { finished.push_back(record.id); });

  queue.enqueue(uploadOf("paused"));
  queue.enqueue(uploadOf("plain"));
  ASSERT_TRUE(processEventsUntil([&] { return service->reached(); }));
  queue.pause("paused");
  ASSERT_TRUE(processEventsUntil([&] { return finished == std::vector<std::string>{"plain"}; }));
  ASSERT_EQ(queue.items().size(), 1u);
  EXPECT_EQ(queue.items()[0].state, QueuedUpload::State::paused());
  EXPECT_GT(queue.items()[0].progress, 0);
  EXPECT_TRUE(fs::exists(support_ / "upload-state" / "paused"));  // what was sent is remembered

  queue.resume("paused");
  ASSERT_TRUE(processEventsUntil([&] { return finished.size() == 2 && !queue.isUploading(); }));
  EXPECT_TRUE(queue.items().empty());
  EXPECT_FALSE(fs::exists(support_ / "upload-state" / "paused"));

  // The catalogs: the local ones, and the bucket's, match with the ids swapped.
  const auto archives = store.archives();
  ASSERT_EQ(archives.size(), 2u);
  const ArchiveRecord& paused = archives[0].id == "paused" ? archives[0] : archives[1];
  const ArchiveRecord& plain = archives[0].id == "plain" ? archives[0] : archives[1];
  EXPECT_EQ(CatalogCodec::encode(renamed(paused, "paused", "plain")),
            CatalogCodec::encode(renamed(plain, "plain", "plain")));
  const S3Client admin = adminBucket(bucket);
  store.flush();  // the store writes its files in the background
  for (const auto* id : {"paused", "plain"}) {
    EXPECT_EQ(admin.getObject("catalog/" + std::string(id) + ".json", std::nullopt, {}),
              readFileContents(home_ / "store/archives" / (std::string(id) + ".json")))
        << id;
  }

  // The bucket: the same objects of the same sizes.
  const auto pausedKeys = admin.listKeys("archives/paused/", {});
  const auto plainKeys = admin.listKeys("archives/plain/", {});
  ASSERT_EQ(pausedKeys.size(), plainKeys.size());
  ASSERT_EQ(pausedKeys.size(), plain.objects.size());
  for (std::size_t i = 0; i < plainKeys.size(); ++i) {
    EXPECT_EQ("archives/plain/" + pausedKeys[i].substr(std::string("archives/paused/").size()), plainKeys[i]);
    const auto pausedObject = admin.headObject(pausedKeys[i], {});
    const auto plainObject = admin.headObject(plainKeys[i], {});
    ASSERT_TRUE(pausedObject && plainObject) << plainKeys[i];
    EXPECT_EQ(pausedObject->size, plainObject->size) << plainKeys[i];
    EXPECT_EQ(pausedObject->storageClass, plainObject->storageClass) << plainKeys[i];
  }
}

}  // namespace
}  // namespace zephalt
