// The store's background writer: writes land one after another in the order they were asked
// for, a newer content of the last file in line replaces the older one, and quitting in the
// middle of a write leaves each file with its old or its new content.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"
#include "ZephaltUI/Store/StoreWriter.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::utc;

/// A file system for the writer that notes every write and can hold the next one until let go.
class RecordedWrites {
 public:
  StoreWriter::WriteFile writeFile() {
    return [this](const fs::path& path, const std::string& text) {
      std::unique_lock lock(mutex_);
      started_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holding_; });
      writes_.emplace_back(path.string(), text);
    };
  }
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
    started_ = false;
  }
  /// Waits until a write has started (and is held).
  void waitForStart() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  std::vector<std::pair<std::string, std::string>> writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool started_ = false;
  std::vector<std::pair<std::string, std::string>> writes_;
};

StoreWriter::Encode text(std::string content) {
  return [content = std::move(content)] { return content; };
}

StoreWriter::Encode failing() {
  return []() -> std::string { throw std::invalid_argument("not valid UTF-8"); };
}

TEST(StoreWriter, WritesAskedForDuringAWriteLandInOrderAfterIt) {
  RecordedWrites disk;
  StoreWriter writer(disk.writeFile());
  disk.hold();
  writer.write("queue", text("queue 1"));
  disk.waitForStart();
  // While "queue 1" is being written: the catalog, then the queue twice in a row, then settings.
  writer.write("catalog", text("catalog 1"));
  writer.write("queue", text("queue 2"));
  writer.write("queue", text("queue 3"));
  writer.write("settings", text("settings 1"));
  writer.write("queue", text("queue 4"));
  disk.release();
  writer.flush();
  using Writes = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(disk.writes(), (Writes{{"queue", "queue 1"},
                                   {"catalog", "catalog 1"},
                                   {"queue", "queue 3"},
                                   {"settings", "settings 1"},
                                   {"queue", "queue 4"}}));
}

TEST(StoreWriter, ANewerContentThatCannotBeEncodedLeavesTheOneItReplaced) {
  RecordedWrites disk;
  StoreWriter writer(disk.writeFile());
  disk.hold();
  writer.write("other", text("busy"));
  disk.waitForStart();
  writer.write("queue", text("good"));
  writer.write("queue", failing());
  writer.write("settings", failing());
  writer.write("settings", text("fine"));
  disk.release();
  writer.flush();
  using Writes = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(disk.writes(), (Writes{{"other", "busy"}, {"queue", "good"}, {"settings", "fine"}}));
}

TEST(StoreWriter, DestroyingItFinishesEveryWriteAndAFlushWaitsForThem) {
  RecordedWrites disk;
  {
    StoreWriter writer(disk.writeFile());
    for (int i = 0; i < 3 * static_cast<int>(StoreWriter::maxWaiting); ++i)
      writer.write("file " + std::to_string(i % 2), text(std::to_string(i)));
    writer.flush();
    EXPECT_EQ(disk.writes().size(), 3 * StoreWriter::maxWaiting);
    writer.write("last", text("x"));
  }
  EXPECT_EQ(disk.writes().back(), (std::pair<std::string, std::string>{"last", "x"}));
}

/// A queue as large as a folder of `files` files makes it, in state `state`.
std::vector<QueuedUpload> bigQueue(int files, QueuedUpload::State state) {
  std::vector<ScannedFile> list;
  for (int i = 0; i < files; ++i)
    list.push_back({"Album " + std::to_string(i / 100) + "/IMG_" + std::to_string(i) + ".jpg", 1000 + i,
                    utc(2024, 1, 1) + std::chrono::milliseconds{i}, false});
  auto plan = planArchive(list, PlanMode::smartBundling, 4000, 1'000'000, 500);
  QueuedUpload upload{.archiveID = "big",
                      .name = "Photos",
                      .rootPath = "/home/ana/Photos",
                      .files = std::move(list),
                      .plan = std::move(plan),
                      .createdAt = utc(2024, 2, 1)};
  upload.state = std::move(state);
  return {upload};
}

TEST(LocalStore, QueueSavesDuringAWriteEndAsTheLastStateByteForByte) {
  test::TemporaryFolder folder;
  LocalStore store(folder.path());
  auto queue = bigQueue(20'000, QueuedUpload::State::waiting());
  // The files and plan are shared by every state, as the upload queue's records share them, so
  // their text is reused; a catalog lands between two of the writes.
  store.setUploadQueue(queue);
  for (auto state : {QueuedUpload::State::uploading(), QueuedUpload::State::paused(), QueuedUpload::State::waiting(),
                     QueuedUpload::State::failed("The upload of \"Photos\" stopped.")}) {
    queue[0].state = state;
    queue[0].progress += 0.125;
    store.setUploadQueue(queue);
    ArchiveRecord record;
    record.id = "a";
    record.name = state.message();
    store.save(record);
  }
  store.flush();
  EXPECT_EQ(readFileContents(folder / "upload-queue.json"), encodeStoreJson(queue));
  EXPECT_EQ(LocalStore(folder.path()).uploadQueue(), queue);
  EXPECT_EQ(LocalStore(folder.path()).archives().at(0).name, "The upload of \"Photos\" stopped.");
}

/// The child of the quitting test: writes a large queue, waits until it is on disk, starts
/// writing a changed one and then quits the way the test program is told to in the middle of
/// that write: "return" (the store is destroyed, as the app's quit path destroys it) or
/// "quick_exit" (as the app ends when a worker did not stop in time).
TEST(LocalStoreQuitChild, DISABLED_QuitsDuringABackgroundSave) {
  std::string folder, how;
  std::getline(std::cin, folder);
  std::getline(std::cin, how);
  auto store = std::make_unique<LocalStore>(folder);
  auto queue = bigQueue(60'000, QueuedUpload::State::uploading());
  store->setUploadQueue(queue);
  store->flush();
  queue[0].state = QueuedUpload::State::paused();
  store->setUploadQueue(queue);
  if (how == "quick_exit") std::quick_exit(0);
  store.reset();
}

TEST(LocalStore, QuittingDuringABackgroundSaveLeavesTheOldOrTheNewFileNeverAMix) {
  const auto program = fs::read_symlink("/proc/self/exe");
  for (const std::string how : {"return", "quick_exit", "quick_exit", "quick_exit"}) {
    test::TemporaryFolder folder;
    const auto result =
        test::runProcess({program.string(), "--gtest_filter=LocalStoreQuitChild.DISABLED_QuitsDuringABackgroundSave",
                          "--gtest_also_run_disabled_tests"},
                         folder.path().string() + "\n" + how + "\n");
    ASSERT_EQ(result.exitCode, 0) << result.standardOutput << result.standardError;
    const auto text = readFileContents(folder / "upload-queue.json");
    const auto state = decodeStoreJson<std::vector<QueuedUpload>>(text).at(0).state;
    if (how == "return") {
      EXPECT_EQ(state, QueuedUpload::State::paused()) << "the quit path finishes the write";
    } else {
      EXPECT_TRUE(state == QueuedUpload::State::paused() || state == QueuedUpload::State::uploading());
    }
    EXPECT_EQ(text, encodeStoreJson(bigQueue(60'000, state)));
  }
}

}  // namespace
}  // namespace zephalt
