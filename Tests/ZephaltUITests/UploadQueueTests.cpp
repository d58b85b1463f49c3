#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/AmazonPhotosCopier.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CostEstimator.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Upload/UploadTexts.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = QueuedUpload::State;

const Date queueFileDate = test::utc(2025, 6, 1, 8);

/// Passes every upload to the fake, then holds its outcome (record or error) until the test
/// releases it, whatever a stop asks meanwhile: the seam for Pause and Remove racing an upload
/// that is just finishing. Keeps the last progress callback so the test can report late.
class HoldingStorageService final : public StorageService {
 public:
  explicit HoldingStorageService(std::shared_ptr<FakeStorageService> fake) : fake_(std::move(fake)) {}

  ArchiveRecord upload(const UploadJob& job, const UploadProgressCallback& progress, std::stop_token stop) override {
    std::optional<ArchiveRecord> record;
    std::exception_ptr error;
    try {
      record = fake_->upload(job, progress, stop);
    } catch (...) {
      error = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    progress_ = progress;
    holding_ = true;
    changed_.wait(lock, [&] { return released_; });
    released_ = false;
    holding_ = false;
    if (error) std::rethrow_exception(error);
    return *record;
  }

  bool holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  UploadProgressCallback lastProgress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }

  void signIn(std::stop_token stop) override { fake_->signIn(stop); }
  SetupInfoUI runSetup(const std::string& email, const SetupProgress& progress, std::stop_token stop) override {
    return fake_->runSetup(email, progress, stop);
  }
  void requestRestore(const std::vector<std::string>& keys, RestoreTierUI tier, int days,
                      std::stop_token stop) override {
    fake_->requestRestore(keys, tier, days, stop);
  }
  std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>& keys,
                                                       std::stop_token stop) override {
    return fake_->restoreStatus(keys, stop);
  }
  void download(const std::vector<std::string>& paths, const ArchiveRecord& record, const fs::path& folder,
                std::stop_token stop) override {
    fake_->download(paths, record, folder, stop);
  }
  void deleteArchive(const ArchiveRecord& record, std::stop_token stop) override { fake_->deleteArchive(record, stop); }
  void updateBudget(const Decimal& usd, std::stop_token stop) override { fake_->updateBudget(usd, stop); }
  void reconnect(std::stop_token stop) override { fake_->reconnect(stop); }

 private:
  std::shared_ptr<FakeStorageService> fake_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool released_ = false;
  UploadProgressCallback progress_;
};

/// A sign-in error without a description of its own.
class UndescribedSignInError : public NeedsSignInAgain {
 public:
  UndescribedSignInError() : NeedsSignInAgain("") {}
};

class UploadQueueTest : public testing::Test {
 protected:
  ~UploadQueueTest() override {
    if (holding) holding->release();  // a held upload must end for the queue to join it
    queue.reset();
  }

  /// The queue over the current store, with the fake (or, after `hold()`, the holding) service.
  UploadQueue& makeQueue() {
    queue = std::make_unique<UploadQueue>(*store, service, amazon, PriceTable::usEast1(), [this] { return clock; });
    QObject::connect(queue.get(), &UploadQueue::itemsChanged, [this] { ++itemsSignals; });
    queue->setOnFinished([this](const ArchiveRecord& record) { finished.push_back(record.id); });
    return *queue;
  }

  /// Makes every upload wait for `holding->release()` after it is done.
  void hold() {
    holding = std::make_shared<HoldingStorageService>(fake);
    service = holding;
  }

  /// A record for a folder "drives/<name>" holding `files` (created) and `photos` (created too).
  QueuedUpload makeUpload(const std::string& id, const std::string& name, std::vector<std::string> files = {"a.txt"},
                          std::vector<std::string> photos = {}) {
    const fs::path root = temp / "drives" / name;
    fs::create_directories(root);
    QueuedUpload upload{.archiveID = id, .name = name, .rootPath = root.string(), .createdAt = test::utc(2026, 3, 1)};
    for (const auto& path : files)
      upload.files.push_back(test::writeScannedFile(root, path, "content " + path, queueFileDate));
    for (const auto& path : photos) {
      upload.photosToCopy.push_back(test::writeScannedFile(root, path, "photo " + path, queueFileDate));
    }
    upload.plan = planArchive(upload.files, PlanMode::smartBundling, 1'073'741'824, 1'073'741'824, 65'535);
    return upload;
  }

  /// A record in `state` with a folder of its own.
  QueuedUpload uploadIn(const std::string& id, State state) {
    QueuedUpload upload = makeUpload(id, "Folder " + id);
    upload.state = std::move(state);
    return upload;
  }

  const QueuedUpload* item(const std::string& id) const {
    for (const auto& upload : queue->items()) {
      if (upload.id() == id) return &upload;
    }
    return nullptr;
  }
  State stateOf(const std::string& id) const { return item(id) != nullptr ? item(id)->state : State::failed("gone"); }

  fs::path queueFile() const { return storeFolder / "upload-queue.json"; }
  /// Whether `action` saved the queue (the file is removed first; only a save writes it again).
  template <typename Action>
  bool saves(Action action) {
    store->flush();
    fs::remove(queueFile());
    action();
    store->flush();
    return fs::exists(queueFile());
  }

  bool waitUntilHolding() {
    return test::processEventsUntil([&] { return holding->holding(); });
  }
  /// Uploads "R" with the service holding it after its last progress report has landed.
  void holdUploadAfterItsLastReport() {
    hold();
    makeQueue();
    queue->enqueue(makeUpload("R", "Folder R"));
    ASSERT_TRUE(waitUntilHolding());
    ASSERT_TRUE(test::processEventsUntil([&] { return item("R")->progress == 1.0; }));  // the fake's last report
  }
  bool waitUntilIdle() {
    return test::processEventsUntil([&] { return !queue->isUploading(); });
  }

  test::TemporaryFolder temp;
  fs::path storeFolder = temp / "store";
  std::unique_ptr<LocalStore> store = std::make_unique<LocalStore>(storeFolder);
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  std::shared_ptr<HoldingStorageService> holding;
  std::shared_ptr<StorageService> service = fake;
  std::shared_ptr<FakeAmazonPhotosHelper> amazon =
      std::make_shared<FakeAmazonPhotosHelper>(temp / "Amazon Photos", true, true);
  Date clock = test::utc(2026, 3, 14, 10);
  std::unique_ptr<UploadQueue> queue;
  std::vector<std::string> finished;
  int itemsSignals = 0;
};

// MARK: One at a time, in order

TEST_F(UploadQueueTest, UploadsRunOneAtATimeInOrderAndSaveTheirCatalogs) {
  hold();
  makeQueue();
  queue->enqueue(makeUpload("A", "Alpha"));
  ASSERT_TRUE(waitUntilHolding());
  EXPECT_EQ(queue->runningID(), "A");
  ASSERT_EQ(store->uploadQueue().size(), 1u);
  EXPECT_EQ(store->uploadQueue()[0].state, State::uploading());  // saved before the upload began

  queue->enqueue(makeUpload("B", "Beta"));
  EXPECT_EQ(stateOf("B"), State::waiting());
  holding->release();
  ASSERT_TRUE(test::processEventsUntil([&] { return queue->runningID() == "B" && holding->holding(); }));
  EXPECT_EQ(item("A"), nullptr);
  EXPECT_EQ(finished, (std::vector<std::string>{"A"}));
  holding->release();
  ASSERT_TRUE(waitUntilIdle());

  EXPECT_EQ(finished, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(queue->items().empty());
  EXPECT_TRUE(store->uploadQueue().empty());
  EXPECT_EQ(fake->uploadedArchiveIDs(), (std::vector<std::string>{"A", "B"}));
  ASSERT_EQ(store->archives().size(), 2u);
  store->flush();
  EXPECT_TRUE(fs::exists(storeFolder / "archives/A.json"));
  EXPECT_EQ(LocalStore(storeFolder).archives().size(), 2u);
}

TEST_F(UploadQueueTest, AFinishedUploadWhoseCatalogCannotBeSavedKeepsItsQueueEntryOnDisk) {
  hold();
  makeQueue();
  queue->enqueue(makeUpload("A", "Alpha"));
  ASSERT_TRUE(waitUntilHolding());
  store->flush();
  // The catalogs' folder is replaced by a file: the catalog of the finished upload cannot be saved.
  fs::rename(storeFolder / "archives", temp / "archives moved");
  test::writeTextFile(storeFolder / "archives", "in the way");
  holding->release();
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_TRUE(queue->items().empty());  // the app goes on with the change in memory
  store->flush();
  const auto onDisk = decodeStoreJson<std::vector<QueuedUpload>>(readFileContents(queueFile()));
  ASSERT_EQ(onDisk.size(), 1u) << "the entry leaves the queue file only after its catalog is saved";
  EXPECT_EQ(onDisk[0].archiveID, "A");

  // Quitting before the disk is mended: the next start uploads the folder again rather than
  // forgetting a stored archive.
  queue.reset();
  store.reset();
  fs::remove(storeFolder / "archives");
  fs::rename(temp / "archives moved", storeFolder / "archives");
  const LocalStore next(storeFolder);
  ASSERT_EQ(next.uploadQueue().size(), 1u);
  EXPECT_EQ(next.uploadQueue()[0].archiveID, "A");
  EXPECT_TRUE(next.archives().empty());
}

TEST_F(UploadQueueTest, TheNextUploadStartsHoweverTheRunningOneEnds) {
  for (const std::string ending : {"fails", "is paused", "is removed"}) {
    SCOPED_TRACE(ending);
    store = std::make_unique<LocalStore>(temp / ending);
    fake = std::make_shared<FakeStorageService>();
    if (ending == "fails") {
      fake->setUploadError(std::make_exception_ptr(FakeError("broken")));
      hold();
    } else {
      fake->setUploadDelay(1h);
      holding = nullptr;
      service = fake;
    }
    makeQueue();
    queue->enqueue(makeUpload("A", "Alpha"));
    queue->enqueue(makeUpload("B", "Beta"));
    if (ending == "fails") {
      ASSERT_TRUE(waitUntilHolding());
      holding->release();
    } else if (ending == "is paused") {
      queue->pause("A");
    } else {
      queue->cancel("A");
    }
    ASSERT_TRUE(test::processEventsUntil([&] { return queue->runningID() == "B"; }));
    EXPECT_EQ(stateOf("B"), State::uploading());
    if (holding) {
      ASSERT_TRUE(waitUntilHolding());
      holding->release();
    }
    queue.reset();
  }
}

TEST_F(UploadQueueTest, AnObserverThatEnqueuesWhileAnUploadStartsStartsNoSecondOne) {
  fake->setUploadDelay(1h);
  makeQueue();
  bool enqueued = false;
  QObject::connect(queue.get(), &UploadQueue::itemsChanged, [&] {
    if (enqueued || item("A") == nullptr || item("A")->state != State::uploading()) return;
    enqueued = true;
    EXPECT_TRUE(queue->isUploading());  // observers see the run as soon as the record is uploading
    queue->enqueue(makeUpload("B", "Beta"));
  });
  queue->enqueue(makeUpload("A", "Alpha"));
  ASSERT_TRUE(enqueued);
  EXPECT_EQ(queue->runningID(), "A");
  EXPECT_EQ(stateOf("B"), State::waiting());
  ASSERT_EQ(store->uploadQueue().size(), 2u);
  EXPECT_EQ(store->uploadQueue()[0].state, State::uploading());
  EXPECT_EQ(store->uploadQueue()[1].state, State::waiting());
}

TEST_F(UploadQueueTest, AnEnqueuedRecordAlwaysWaits) {
  fake->setUploadDelay(1h);
  makeQueue();
  queue->enqueue(makeUpload("A", "Alpha"));
  QueuedUpload failed = makeUpload("B", "Beta");
  failed.state = State::failed("old failure");
  queue->enqueue(failed);
  EXPECT_EQ(stateOf("B"), State::waiting());
  EXPECT_EQ(store->uploadQueue().back().state, State::waiting());
}

TEST_F(UploadQueueTest, StartPutsAnInterruptedUploadBackAndRunsIt) {
  store->setUploadQueue({uploadIn("A", State::uploading()), uploadIn("B", State::paused())});
  makeQueue();
  EXPECT_EQ(stateOf("A"), State::uploading());  // as loaded, until start()
  EXPECT_FALSE(queue->isUploading());
  queue->start();
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(finished, (std::vector<std::string>{"A"}));
  EXPECT_EQ(stateOf("B"), State::paused());
  EXPECT_TRUE(saves([&] { queue->start(); }));  // always saves
}

TEST_F(UploadQueueTest, RemovingAWaitingRecordLeavesTheRunningUploadAlone) {
  fake->setUploadDelay(1h);
  makeQueue();
  queue->enqueue(makeUpload("A", "Alpha"));
  queue->enqueue(makeUpload("B", "Beta"));
  EXPECT_TRUE(saves([&] { queue->cancel("B"); }));
  ASSERT_EQ(store->uploadQueue().size(), 1u);
  EXPECT_EQ(store->uploadQueue()[0].id(), "A");
  EXPECT_EQ(queue->runningID(), "A");
  EXPECT_EQ(stateOf("A"), State::uploading());
}

// MARK: State changes

TEST_F(UploadQueueTest, UserActionsFollowTheTransitionTable) {
  enum class Event { pause, resume, cancel };
  const std::optional<State> removed;
  const struct Row {
    State from;
    Event event;
    std::optional<State> to;  // absent: removed
    bool saved;
  } rows[] = {
      {State::waiting(), Event::pause, State::paused(), true},
      {State::uploading(), Event::pause, State::paused(), true},
      {State::paused(), Event::pause, State::paused(), false},
      {State::failed("broken"), Event::pause, State::failed("broken"), false},
      {State::driveDisconnected(), Event::pause, State::driveDisconnected(), false},
      {State::paused(), Event::resume, State::uploading(), true},  // waits, and starts at once
      {State::failed("broken"), Event::resume, State::uploading(), true},
      {State::waiting(), Event::resume, State::waiting(), false},
      {State::uploading(), Event::resume, State::uploading(), false},
      {State::driveDisconnected(), Event::resume, State::driveDisconnected(), false},
      {State::waiting(), Event::cancel, removed, true},
      {State::uploading(), Event::cancel, removed, true},
      {State::paused(), Event::cancel, removed, true},
      {State::failed("broken"), Event::cancel, removed, true},
      {State::driveDisconnected(), Event::cancel, removed, true},
  };
  fake->setUploadDelay(1h);
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << number);
    storeFolder = temp / ("row " + std::to_string(number++));
    store = std::make_unique<LocalStore>(storeFolder);
    QueuedUpload upload = uploadIn("R", row.from);
    upload.retryAt = clock + 60s;
    upload.retryCount = 2;
    store->setUploadQueue({upload});
    makeQueue();
    const bool saved = saves([&] {
      switch (row.event) {
        case Event::pause:
          queue->pause("R");
          break;
        case Event::resume:
          queue->resume("R");
          break;
        case Event::cancel:
          queue->cancel("R");
          break;
      }
    });
    EXPECT_EQ(saved, row.saved);
    if (row.to) {
      ASSERT_NE(item("R"), nullptr);
      EXPECT_EQ(item("R")->state, *row.to);
      const bool resumed = row.event == Event::resume && row.saved;
      EXPECT_EQ(item("R")->retryAt.has_value(), !resumed);  // Resume clears the retry time
      EXPECT_EQ(item("R")->retryCount, 2);                  // and keeps the count
    } else {
      EXPECT_EQ(item("R"), nullptr);
    }
    queue.reset();
  }
  EXPECT_TRUE(saves([&] {
    makeQueue();
    queue->cancel("nothing like it");
  }));
}

TEST_F(UploadQueueTest, PausingTheRunningUploadStartsTheNextAndResumeRequeuesIt) {
  fake->setUploadDelay(1h);
  makeQueue();
  queue->enqueue(makeUpload("A", "Alpha"));
  queue->enqueue(makeUpload("B", "Beta"));
  queue->pause("A");
  ASSERT_TRUE(test::processEventsUntil([&] { return queue->runningID() == "B"; }));
  EXPECT_EQ(stateOf("A"), State::paused());  // the cancelled upload's failure changed nothing
  EXPECT_EQ(item("A")->retryCount, std::nullopt);
  EXPECT_EQ(store->uploadQueue()[0].state, State::paused());

  queue->resume("A");
  EXPECT_EQ(stateOf("A"), State::waiting());  // B still runs
  fake->setUploadDelay(0us);
  queue->cancel("B");
  ASSERT_TRUE(test::processEventsUntil([&] { return finished == std::vector<std::string>{"A"}; }));
  EXPECT_TRUE(queue->items().empty());
}

// MARK: Failures

TEST_F(UploadQueueTest, EachKindOfFailureLeavesItsState) {
  const std::string connection =
      "The upload of \"Folder R\" stopped, maybe because the internet connection dropped. Zephalt will try again in "
      "a few minutes, or click Resume. Anything already uploaded is kept.";
  const struct {
    const char* name;
    std::exception_ptr error;
    State expected;
    bool retries;
  } cases[] = {
      {"key rejected", std::make_exception_ptr(KeyRejected()), State::failed(std::string(KeyRejected::message)), false},
      {"saved key unavailable", std::make_exception_ptr(SavedKeyUnavailable()),
       State::failed(std::string(SavedKeyUnavailable::message)), false},
      {"sign-in error without text", std::make_exception_ptr(UndescribedSignInError()),
       State::failed(std::string(SavedKeyUnavailable::message)), false},
      {"changed photo", std::make_exception_ptr(AmazonCopyError::fileChanged("a.jpg")),
       State::failed("A photo in \"Folder R\" changed after you dragged it in. Remove this upload and drag the folder "
                     "in again."),
       false},
      {"other error", std::make_exception_ptr(FakeError("The network is down")), State::failed(connection), true},
      {"file error", std::make_exception_ptr(std::runtime_error("disk full")), State::failed(connection), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store = std::make_unique<LocalStore>(temp / c.name);
    makeQueue();
    fake->setUploadError(c.error);
    queue->enqueue(makeUpload("R", "Folder R"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(stateOf("R"), c.expected);
    EXPECT_EQ(item("R")->retryCount.has_value(), c.retries);
    EXPECT_EQ(item("R")->retryAt.has_value(), c.retries);
    EXPECT_EQ(store->uploadQueue(), queue->items());  // saved
    EXPECT_TRUE(finished.empty());
  }
}

TEST_F(UploadQueueTest, ACancellationOfItsOwnPutsTheRecordBackToWaitAndItRunsAgain) {
  makeQueue();
  fake->setUploadError(std::make_exception_ptr(OperationCancelled()));
  queue->enqueue(makeUpload("R", "Folder R"));
  ASSERT_TRUE(test::processEventsUntil([&] { return finished.size() == 1; }));
  EXPECT_EQ(fake->uploadedArchiveIDs(), (std::vector<std::string>{"R", "R"}));
}

TEST_F(UploadQueueTest, FailedUploadsRetryOnAGrowingSchedule) {
  makeQueue();
  queue->startDrivePolling(5ms);
  const std::chrono::seconds waits[] = {60s, 120s, 240s, 480s, 960s, 1800s, 1800s};
  for (int failure = 0; failure < 7; ++failure) {
    SCOPED_TRACE(testing::Message() << "failure " << failure + 1);
    fake->setUploadError(std::make_exception_ptr(FakeError("offline")));
    if (failure == 0) {
      queue->enqueue(makeUpload("R", "Folder R"));
    } else if (failure == 3) {
      queue->resume("R");  // Resume clears the time, never the count
      EXPECT_EQ(item("R")->retryAt, std::nullopt);
    } else {
      clock = *item("R")->retryAt - 1us;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
      EXPECT_EQ(stateOf("R"), State::failed(connectionFailureText("Folder R")));  // not due yet
      clock += 1us;                                                               // due exactly now
    }
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return item("R")->retryCount == failure + 1 && item("R")->state.kind() == State::Case::failed; }));
    EXPECT_EQ(item("R")->retryAt, clock + waits[failure]);
  }
  EXPECT_EQ(fake->uploadedArchiveIDs().size(), 7u);
}

TEST_F(UploadQueueTest, AMissingFolderWaitsForItsDrive) {
  makeQueue();
  QueuedUpload upload = makeUpload("R", "External");
  fs::rename(upload.rootPath, temp / "unplugged");
  QueuedUpload onAFile = makeUpload("F", "File");
  fs::remove_all(onAFile.rootPath);
  test::writeTextFile(onAFile.rootPath, "not a folder");

  queue->enqueue(upload);
  queue->enqueue(onAFile);
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(stateOf("R"), State::driveDisconnected());
  EXPECT_EQ(stateOf("F"), State::driveDisconnected());
  EXPECT_TRUE(fake->uploadedArchiveIDs().empty());
  EXPECT_EQ(store->uploadQueue(), queue->items());
  EXPECT_EQ(queue->statusText(*item("R")),
            "Upload paused: the drive with \"External\" was disconnected. It will continue when you plug it back in.");

  queue->startDrivePolling(5ms);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
  EXPECT_EQ(stateOf("R"), State::driveDisconnected());
  fs::rename(temp / "unplugged", upload.rootPath);
  ASSERT_TRUE(test::processEventsUntil([&] { return finished.size() == 1; }));
  EXPECT_EQ(finished[0], "R");
  EXPECT_EQ(stateOf("F"), State::driveDisconnected());
}

TEST_F(UploadQueueTest, AFolderGoneWhenTheUploadFailsWaitsForItsDrive) {
  hold();
  makeQueue();
  fake->setUploadError(std::make_exception_ptr(FakeError("read error")));
  const QueuedUpload upload = makeUpload("R", "External");
  queue->enqueue(upload);
  ASSERT_TRUE(waitUntilHolding());
  fs::rename(upload.rootPath, temp / "unplugged");
  holding->release();
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(stateOf("R"), State::driveDisconnected());
  EXPECT_EQ(item("R")->retryCount, std::nullopt);
}

// MARK: Pause and Remove racing the end of an upload

TEST_F(UploadQueueTest, AnUploadThatFinishesAfterPauseOrRemoveIsKept) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "remove" : "pause");
    store = std::make_unique<LocalStore>(temp / (remove ? "remove" : "pause"));
    hold();
    makeQueue();
    finished.clear();
    queue->enqueue(makeUpload("R", "Folder R", {"a.txt"}, {"p.jpg"}));
    ASSERT_TRUE(waitUntilHolding());  // the service has stored everything and returns its catalog
    if (remove) {
      queue->cancel("R");
    } else {
      queue->pause("R");
    }
    holding->release();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(finished, (std::vector<std::string>{"R"}));
    EXPECT_EQ(item("R"), nullptr);
    EXPECT_TRUE(store->uploadQueue().empty());
    ASSERT_EQ(store->archives().size(), 1u);
    EXPECT_EQ(store->archives()[0].id, "R");
    EXPECT_EQ(queue->reminder(), amazonPhotosReminder(1, "Folder R"));
  }
}

TEST_F(UploadQueueTest, AFailureAfterPauseOrRemoveChangesNothing) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "remove" : "pause");
    storeFolder = temp / (remove ? "remove" : "pause");
    store = std::make_unique<LocalStore>(storeFolder);
    hold();
    makeQueue();
    fake->setUploadError(std::make_exception_ptr(FakeError("offline")));
    queue->enqueue(makeUpload("R", "Folder R"));
    ASSERT_TRUE(waitUntilHolding());
    if (remove) {
      queue->cancel("R");
    } else {
      queue->pause("R");
    }
    EXPECT_FALSE(saves([&] {
      holding->release();
      ASSERT_TRUE(waitUntilIdle());
    }));
    if (remove) {
      EXPECT_EQ(item("R"), nullptr);
    } else {
      EXPECT_EQ(stateOf("R"), State::paused());
      EXPECT_EQ(item("R")->retryCount, std::nullopt);
    }
    EXPECT_TRUE(store->archives().empty());
  }
}

// MARK: Photos for Amazon Photos

TEST_F(UploadQueueTest, PhotosAreCopiedFirstAndRemindedAfter) {
  amazon->setRunning(false);
  hold();
  makeQueue();
  QueuedUpload upload = makeUpload("R", "Trip", {"notes.txt"}, {"a.jpg", "b/c.png"});
  upload.skipped = {{"link", SkipReason::symlink}};
  queue->enqueue(upload);
  EXPECT_EQ(queue->warning(), std::string(amazonPhotosNotOpenWarning));  // set before the copy runs
  ASSERT_TRUE(waitUntilHolding());
  ASSERT_TRUE(item("R")->copiedPhotos.has_value());
  EXPECT_EQ(item("R")->copiedPhotos->size(), 2u);
  EXPECT_EQ(store->uploadQueue()[0].copiedPhotos, item("R")->copiedPhotos);  // the copy is saved
  for (const auto& photo : *item("R")->copiedPhotos) EXPECT_TRUE(fs::exists(amazon->folder() / photo.copyPath));

  holding->release();
  ASSERT_TRUE(waitUntilIdle());
  ASSERT_EQ(store->archives().size(), 1u);
  EXPECT_EQ(store->archives()[0].amazonPhotos.size(), 2u);
  EXPECT_EQ(queue->reminder(),
            "2 photos from \"Trip\" went to the Amazon Photos folder. Open Amazon Photos in a "
            "little while to check they arrived.");
  EXPECT_EQ(queue->warning(), std::string(amazonPhotosNotOpenWarning));  // until dismissed
  queue->dismissWarning();
  queue->dismissReminder();
  EXPECT_EQ(queue->warning(), std::nullopt);
  EXPECT_EQ(queue->reminder(), std::nullopt);
}

TEST_F(UploadQueueTest, ARecordWithoutPhotosCopiesNothingAndRemindsOfNothing) {
  amazon->setRunning(false);
  hold();
  makeQueue();
  queue->enqueue(makeUpload("R", "Docs"));
  ASSERT_TRUE(waitUntilHolding());
  EXPECT_EQ(item("R")->copiedPhotos, std::vector<AmazonPhotosFile>{});
  EXPECT_EQ(queue->warning(), std::nullopt);
  holding->release();
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(queue->reminder(), std::nullopt);
  EXPECT_FALSE(fs::exists(amazon->folder()));
}

TEST_F(UploadQueueTest, ARetryReusesThePhotosCopiedBefore) {
  makeQueue();
  fake->setUploadError(std::make_exception_ptr(FakeError("offline")));
  queue->enqueue(makeUpload("R", "Trip", {"notes.txt"}, {"a.jpg"}));
  ASSERT_TRUE(waitUntilIdle());
  ASSERT_EQ(stateOf("R").kind(), State::Case::failed);
  ASSERT_TRUE(item("R")->copiedPhotos.has_value());
  queue->resume("R");
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(finished, (std::vector<std::string>{"R"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(amazon->folder()), fs::directory_iterator()), 1);
}

TEST_F(UploadQueueTest, PauseOrRemoveDuringThePhotoCopyLetsItFinishOnce) {
  std::vector<std::string> photos;
  for (int index = 0; index < 300; ++index) photos.push_back("roll/" + std::to_string(index) + ".jpg");
  const auto filesIn = [](const fs::path& folder) {
    return static_cast<std::size_t>(std::ranges::count_if(fs::recursive_directory_iterator(folder),
                                                          [](const auto& entry) { return entry.is_regular_file(); }));
  };
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "remove" : "pause");
    storeFolder = temp / (remove ? "remove" : "pause");
    store = std::make_unique<LocalStore>(storeFolder);
    amazon = std::make_shared<FakeAmazonPhotosHelper>(storeFolder / "Amazon Photos", true, true);
    fake = std::make_shared<FakeStorageService>();
    service = fake;
    makeQueue();
    finished.clear();
    queue->enqueue(makeUpload("R", "Trip", {"notes.txt"}, photos));
    // At once, while the copy has at most begun.
    if (remove) {
      queue->cancel("R");
    } else {
      queue->pause("R");
    }
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(std::distance(fs::directory_iterator(amazon->folder()), fs::directory_iterator()), 1);
    const fs::path subfolder = *fs::directory_iterator(amazon->folder());
    EXPECT_EQ(filesIn(subfolder), photos.size());
    EXPECT_TRUE(fake->uploadedArchiveIDs().empty());
    if (remove) {
      EXPECT_EQ(item("R"), nullptr);
      EXPECT_TRUE(store->uploadQueue().empty());
      continue;
    }
    EXPECT_EQ(stateOf("R"), State::paused());
    ASSERT_TRUE(item("R")->copiedPhotos.has_value());
    EXPECT_EQ(item("R")->copiedPhotos->size(), photos.size());
    EXPECT_EQ(store->uploadQueue()[0].copiedPhotos, item("R")->copiedPhotos);  // saved, so a restart keeps it

    queue->resume("R");
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(finished, (std::vector<std::string>{"R"}));
    ASSERT_EQ(store->archives().size(), 1u);
    EXPECT_EQ(store->archives()[0].amazonPhotos.size(), photos.size());
    EXPECT_EQ(std::distance(fs::directory_iterator(amazon->folder()), fs::directory_iterator()), 1);
    EXPECT_EQ(filesIn(subfolder), photos.size());
  }
}

TEST_F(UploadQueueTest, APhotoChangedAfterTheDropFailsUntilRemoved) {
  makeQueue();
  const QueuedUpload upload = makeUpload("R", "Trip", {"notes.txt"}, {"a.jpg"});
  test::writeTextFile(fs::path(upload.rootPath) / "a.jpg", "edited since");
  queue->enqueue(upload);
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_EQ(stateOf("R"), State::failed(photoChangedText("Trip")));
  EXPECT_EQ(item("R")->retryAt, std::nullopt);
  EXPECT_EQ(item("R")->copiedPhotos, std::nullopt);
  EXPECT_TRUE(fake->uploadedArchiveIDs().empty());
}

// MARK: Progress

TEST_F(UploadQueueTest, ProgressLandsOnTheRecordInAnyStateAndIsNeverSavedAlone) {
  ASSERT_NO_FATAL_FAILURE(holdUploadAfterItsLastReport());
  const UploadProgressCallback report = holding->lastProgress();
  const auto reportFromAnotherThread = [&](UploadProgressUI progress) {
    std::thread([&] { report(progress); }).join();
  };

  queue->pause("R");
  const struct {
    UploadProgressUI report;
    double expected;
  } cases[] = {{{1, 4, "x"}, 0.25}, {{0, 0, "x"}, 1.0}, {{5, 3, "x"}, 1.0}, {{0, 10, "x"}, 0.0}};
  for (const auto& c : cases) {
    EXPECT_FALSE(saves([&] {
      reportFromAnotherThread(c.report);
      ASSERT_TRUE(test::processEventsUntil([&] { return item("R")->progress == c.expected; }));
    }));
    EXPECT_EQ(stateOf("R"), State::paused());
  }

  queue->cancel("R");
  holding->release();
  ASSERT_TRUE(waitUntilIdle());
  reportFromAnotherThread({1, 2, "x"});  // for a record that is gone
  QCoreApplication::processEvents();
  queue.reset();
  reportFromAnotherThread({1, 2, "x"});  // for a queue that is gone
  QCoreApplication::processEvents();
}

TEST_F(UploadQueueTest, AStreamOfReportsReachesTheRecordAFewTimesASecondEndingWithTheLast) {
  ASSERT_NO_FATAL_FAILURE(holdUploadAfterItsLastReport());
  const UploadProgressCallback report = holding->lastProgress();

  // A small-file upload reports hundreds of times a second; the rows redraw a few times a second.
  QSignalSpy changes(queue.get(), &UploadQueue::itemsChanged);
  const auto start = std::chrono::steady_clock::now();
  std::jthread uploading([&] {
    for (int done = 1; done <= 999; ++done) {
      report({done, 1000, "x"});
      std::this_thread::sleep_for(std::chrono::microseconds(1000));
    }
  });
  ASSERT_TRUE(test::processEventsUntil([&] { return item("R")->progress == 0.999; }));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LE(changes.count(), elapsed / std::chrono::milliseconds(250) + 2) << "of 999 reports";

  holding->release();
  ASSERT_TRUE(waitUntilIdle());
}

// MARK: Texts

TEST_F(UploadQueueTest, StatusTexts) {
  makeQueue();
  QueuedUpload upload = makeUpload("R", "Folder R");
  const struct {
    State state;
    double progress;
    std::string text;
  } cases[] = {
      {State::waiting(), 0.5, "Waiting its turn"},
      {State::uploading(), 0, "Uploading 0%"},
      {State::uploading(), 0.999, "Uploading 99%"},
      {State::uploading(), 1, "Uploading 100%"},
      {State::uploading(), 0.5, "Uploading 50%"},
      {State::paused(), 0.5, "Paused"},
      {State::failed("Something broke."), 0, "Something broke."},
  };
  for (const auto& c : cases) {
    upload.state = c.state;
    upload.progress = c.progress;
    EXPECT_EQ(queue->statusText(upload), c.text);
  }
}

TEST_F(UploadQueueTest, RemovalWarningPricesTheStoredShare) {
  makeQueue();
  QueuedUpload upload = makeUpload("R", "Big");
  upload.plan = planArchive({{"huge.bin", 5'000'000'000'000, queueFileDate, false}}, PlanMode::smartBundling,
                            1'073'741'824, 1'073'741'824, 65'535);
  upload.progress = 0;
  EXPECT_EQ(queue->removalWarning(upload), std::nullopt);
  upload.progress = 0.5;
  // One object of 5,000,000,000,000 bytes = 4,656.6128… GiB costs 0.00099 × (4,656.6128… +
  // 32,768 ÷ 2^30) + 0.023 × 8,192 ÷ 2^30 = $4.6100469… a month, $27.660281… over six months;
  // half of it is stored.
  EXPECT_EQ(queue->removalWarning(upload),
            "Part of \"Big\" is already stored. Those pieces stay in storage and cost about $13.83 over their first 6 "
            "months, even if you remove this upload now.");
}

TEST(UploadTexts, RemindersGroupTheirCount) {
  EXPECT_EQ(amazonPhotosReminder(1, "A"),
            "1 photo from \"A\" went to the Amazon Photos folder. Open Amazon Photos in a little while to check they "
            "arrived.");
  EXPECT_THAT(amazonPhotosReminder(1204, "A"), testing::StartsWith("1,204 photos from \"A\""));
  EXPECT_EQ(retryDelay(0), 60s);
  EXPECT_EQ(retryDelay(4), 960s);
  EXPECT_EQ(retryDelay(5), 1800s);
  EXPECT_EQ(retryDelay(5000), 1800s);
}

// MARK: Lifetime

TEST_F(UploadQueueTest, DestroyingTheQueueStopsAndJoinsItsUpload) {
  fake->setUploadDelay(1h);
  makeQueue();
  queue->enqueue(makeUpload("R", "Folder R"));
  ASSERT_TRUE(queue->isUploading());
  queue.reset();
  ASSERT_TRUE(test::processEventsUntil([] { return runningWorkerCount() == 0; }));
  EXPECT_EQ(store->uploadQueue()[0].state, State::uploading());  // as a quit leaves it for the next start
}

TEST_F(UploadQueueTest, WaitUntilIdleWaitsForTheWholeQueue) {
  hold();
  makeQueue();
  bool idle = false;
  queue->waitUntilIdle([&] { idle = true; });
  EXPECT_TRUE(idle);  // nothing ran
  idle = false;
  queue->enqueue(makeUpload("A", "Alpha"));
  queue->enqueue(makeUpload("B", "Beta"));
  queue->waitUntilIdle([&] { idle = true; });
  ASSERT_TRUE(waitUntilHolding());
  holding->release();
  ASSERT_TRUE(test::processEventsUntil([&] { return queue->runningID() == "B" && holding->holding(); }));
  EXPECT_FALSE(idle);
  holding->release();
  ASSERT_TRUE(test::processEventsUntil([&] { return idle; }));
  EXPECT_TRUE(queue->items().empty());
}

TEST_F(UploadQueueTest, SignalsFireOnlyOnRealChanges) {
  store->setUploadQueue({uploadIn("R", State::failed("x"))});
  makeQueue();
  int warnings = 0;
  QObject::connect(queue.get(), &UploadQueue::warningChanged, [&] { ++warnings; });
  queue->pause("R");  // a failed record cannot be paused
  queue->dismissWarning();
  EXPECT_EQ(itemsSignals, 0);
  EXPECT_EQ(warnings, 0);
}

}  // namespace
}  // namespace zephalt
