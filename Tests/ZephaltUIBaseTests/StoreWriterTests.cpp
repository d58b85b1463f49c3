// The store's background writer: writes land one after another in the order they were asked
// for, a newer content of the last file in line replaces the older one, a write that fails is
// kept and tried again before anything behind it, and quitting in the middle of a write leaves
// each file with its old or its new content.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Support/ChildProcess.h"
#include "Support/Eventually.h"
#include "Support/QueueFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"
#include "ZephaltUI/Store/StoreWriter.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::bigQueue;
using test::eventually;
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

TEST(StoreWriter, DestroyingItFinishesEveryWriteAndAFlushWaitsForThem) {
  RecordedWrites disk;
  {
    StoreWriter writer(disk.writeFile());
    for (int i = 0; i < 200; ++i) writer.write("file " + std::to_string(i % 2), text(std::to_string(i)));
    writer.flush();
    EXPECT_EQ(disk.writes().size(), 200u);
    writer.write("last", text("x"));
  }
  EXPECT_EQ(disk.writes().back(), (std::pair<std::string, std::string>{"last", "x"}));
}

/// A disk for the writer that can be broken: while it is, every write fails with `error` (or
/// `StoreWriter::Unwritable` for the names in `unwritable`); it notes every write that landed
/// and every try.
class BreakableDisk {
 public:
  StoreWriter::WriteFile writeFile() {
    return [this](const fs::path& path, const std::string& text) {
      std::unique_lock lock(mutex_);
      ++tries_;
      mended_.wait(lock, [&] { return !hanging_; });
      if (delay_.count() > 0) {
        lock.unlock();
        std::this_thread::sleep_for(delay_);
        lock.lock();
      }
      if (unwritable_.contains(path.string())) throw StoreWriter::Unwritable("File name too long");
      if (broken_) throw std::system_error(error_, std::generic_category(), "cannot write " + path.string());
      writes_.emplace_back(path.string(), text);
    };
  }
  void breakWith(int error) {
    std::lock_guard lock(mutex_);
    broken_ = true;
    error_ = error;
  }
  /// From now on, every write takes `delay`.
  void slowDown(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
  }
  /// From now on, writes hang until the disk is mended.
  void hang() {
    std::lock_guard lock(mutex_);
    hanging_ = true;
  }
  void mend() {
    std::lock_guard lock(mutex_);
    broken_ = hanging_ = false;
    mended_.notify_all();
  }
  void refuseForGood(std::string path) {
    std::lock_guard lock(mutex_);
    unwritable_.insert(std::move(path));
  }
  int tries() {
    std::lock_guard lock(mutex_);
    return tries_;
  }
  std::vector<std::pair<std::string, std::string>> writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable mended_;
  bool broken_ = false;
  bool hanging_ = false;
  std::chrono::milliseconds delay_{0};
  int error_ = 0;
  int tries_ = 0;
  std::set<std::string> unwritable_;
  std::vector<std::pair<std::string, std::string>> writes_;
};

/// Every report of a writer, one line each, in the order they came; with `thenThrow`, every
/// report throws after it is noted, as a log or a notifier that fails would.
class ReportLines {
 public:
  explicit ReportLines(bool thenThrow = false) : thenThrow_(thenThrow) {}
  StoreWriter::Reports reports() {
    return {.failing = [this](const fs::path& path,
                              const std::string& reason) { add("failing " + path.string() + ": " + reason); },
            .lasting = [this](const fs::path& path,
                              const std::string& reason) { add("lasting " + path.string() + ": " + reason); },
            .recovered = [this](const fs::path& path) { add("recovered " + path.string()); },
            .dropped = [this](const fs::path& path,
                              const std::string& reason) { add("dropped " + path.string() + ": " + reason); },
            .unsaved =
                [this](const std::vector<fs::path>& paths, const std::string& reason) {
                  std::string line = "unsaved";
                  for (const auto& path : paths) line += " " + path.string();
                  add(line + ": " + reason);
                }};
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  void add(std::string line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    }
    if (thenThrow_) throw std::runtime_error("the report failed");
  }
  const bool thenThrow_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

using Writes = std::vector<std::pair<std::string, std::string>>;
using Lines = std::vector<std::string>;
constexpr StoreWriter::Backoff quickRetries{std::chrono::milliseconds(10), std::chrono::milliseconds(40)};

TEST(StoreWriter, ANewerContentThatCannotBeEncodedLeavesTheOneItReplacedAndIsReported) {
  RecordedWrites disk;
  ReportLines reports;
  StoreWriter writer(disk.writeFile(), reports.reports());
  disk.hold();
  writer.write("other", text("busy"));
  disk.waitForStart();
  writer.write("queue", text("good"));
  writer.write("queue", failing());
  writer.write("settings", failing());
  writer.write("settings", text("fine"));
  disk.release();
  writer.flush();
  EXPECT_EQ(disk.writes(), (Writes{{"other", "busy"}, {"queue", "good"}, {"settings", "fine"}}));
  EXPECT_EQ(reports.lines(), (Lines{"dropped queue: not valid UTF-8"})) << "the change lost is told, once";
}

TEST(StoreWriter, AFailedWriteIsTriedAgainBeforeAnythingBehindItAndLandsOnceTheDiskIsMended) {
  BreakableDisk disk;
  ReportLines reports;
  StoreWriter writer(disk.writeFile(), reports.reports(), quickRetries);
  writer.write("catalog", text("catalog 1"));
  writer.flush();
  disk.breakWith(ENOSPC);
  writer.write("catalog", text("catalog 2"));
  writer.write("queue", text("queue without the finished upload"));
  writer.write("settings", text("settings 1"));
  writer.flush();  // returns after a failure instead of waiting for a mended disk
  ASSERT_TRUE(eventually([&] { return disk.tries() >= 6; })) << "tried again and again";
  EXPECT_TRUE(writer.failing());
  EXPECT_EQ(disk.writes(), (Writes{{"catalog", "catalog 1"}})) << "nothing behind the failed write lands before it";

  disk.mend();
  ASSERT_TRUE(eventually([&] { return disk.writes().size() == 4; })) << "lands without being asked again";
  EXPECT_EQ(disk.writes(), (Writes{{"catalog", "catalog 1"},
                                   {"catalog", "catalog 2"},
                                   {"queue", "queue without the finished upload"},
                                   {"settings", "settings 1"}}));
  EXPECT_FALSE(writer.failing());
  // One report when the failures start, one when the first retry fails too, one when writing
  // works again: not one per try.
  EXPECT_EQ(reports.lines(), (Lines{"failing catalog: No space left on device",
                                    "lasting catalog: No space left on device", "recovered catalog"}));
}

TEST(StoreWriter, ANewerContentOfTheFailingFileReplacesItOnlyWhenNothingIsBetween) {
  BreakableDisk disk;
  ReportLines reports;
  // Retries an hour apart: only the flush tries again, once the disk is mended.
  StoreWriter writer(disk.writeFile(), reports.reports(), {std::chrono::hours(1), std::chrono::hours(1)});
  disk.breakWith(EROFS);
  writer.write("queue", text("queue 1"));
  ASSERT_TRUE(eventually([&] { return writer.failing(); }));
  writer.write("queue", text("queue 2"));  // straight behind the failing one: replaces it
  writer.write("catalog", text("catalog 1"));
  writer.write("queue", text("queue 3"));  // a catalog between: must land after the catalog
  disk.mend();
  writer.flush();
  EXPECT_EQ(disk.writes(), (Writes{{"queue", "queue 2"}, {"catalog", "catalog 1"}, {"queue", "queue 3"}}));
  EXPECT_EQ(reports.lines(), (Lines{"failing queue: Read-only file system", "recovered queue"}));
}

TEST(StoreWriter, AWriteNoRetryCanMendIsDroppedAndTheLineGoesOn) {
  BreakableDisk disk;
  ReportLines reports;
  StoreWriter writer(disk.writeFile(), reports.reports(), quickRetries);
  disk.refuseForGood("archives/a very long name.json");
  writer.write("archives/a very long name.json", text("catalog"));
  writer.write("queue", failing());
  writer.write("settings", text("settings 1"));
  writer.flush();
  EXPECT_EQ(disk.writes(), (Writes{{"settings", "settings 1"}}));
  EXPECT_EQ(reports.lines(),
            (Lines{"dropped archives/a very long name.json: File name too long", "dropped queue: not valid UTF-8"}));
  EXPECT_FALSE(writer.failing());
}

/// Asks for `count` writes of different files, numbered from `first`, on a thread of its own, and
/// returns the longest time one of them took; when they have not all returned after 5 s (a write
/// waits for the disk), lets the disk go with `letGo` and returns that much.
std::chrono::milliseconds longestWrite(StoreWriter& writer, int first, int count, const std::function<void()>& letGo) {
  auto caller = std::async(std::launch::async, [&] {
    std::chrono::steady_clock::duration longest{};
    for (int i = first; i < first + count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      writer.write("file " + std::to_string(i), text(std::to_string(i)));
      longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
  });
  if (caller.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return caller.get();
  letGo();
  caller.get();
  return std::chrono::seconds(5);
}

/// Longer than any write takes that does not wait for the disk, also on a busy machine; far
/// shorter than the backlogs below take to drain.
constexpr std::chrono::milliseconds noWait(500);

TEST(StoreWriter, ACallerNeverWaitsForTheDiskWhetherItFailsIsSlowOrHangs) {
  struct Case {
    const char* name;
    /// Puts the disk in the state to be tried, with a write ("file 0") already asked for.
    std::function<void(StoreWriter&, BreakableDisk&)> make;
  };
  const Case cases[] = {
      {"a broken disk",
       [](StoreWriter& writer, BreakableDisk& disk) {
         disk.breakWith(EIO);
         writer.write("file 0", text("0"));
         writer.flush();
       }},
      {"a backlog after a failing spell, on a slow disk",
       [](StoreWriter& writer, BreakableDisk& disk) {
         disk.breakWith(EIO);
         writer.write("file 0", text("0"));
         writer.flush();
         ASSERT_LT(longestWrite(writer, 1000, 200, [&] { disk.mend(); }), noWait);
         disk.slowDown(std::chrono::milliseconds(10));
         disk.mend();
         ASSERT_TRUE(eventually([&] { return !disk.writes().empty(); })) << "the backlog drains";
       }},
      {"a try that hangs",
       [](StoreWriter& writer, BreakableDisk& disk) {
         disk.hang();
         writer.write("file 0", text("0"));
         ASSERT_TRUE(eventually([&] { return disk.tries() == 1; }));
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    BreakableDisk disk;
    StoreWriter writer(disk.writeFile(), {}, quickRetries);
    make(writer, disk);
    EXPECT_LT(longestWrite(writer, 1, 100, [&] { disk.mend(); }), noWait) << "a write waited for the disk";
    disk.mend();
    writer.flush();
    const auto writes = disk.writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), (std::pair<std::string, std::string>{"file 0", "0"}));
    EXPECT_EQ(writes.back(), (std::pair<std::string, std::string>{"file 100", "100"})) << "the last landed last";
  }
}

TEST(StoreWriter, FinishingTriesAFailingWriteOnceMoreAndNamesWhatWasNotSaved) {
  BreakableDisk disk;
  ReportLines reports;
  // Retries an hour apart: only finishing tries again.
  StoreWriter writer(disk.writeFile(), reports.reports(), {std::chrono::hours(1), std::chrono::hours(1)});
  disk.breakWith(ENOSPC);
  writer.write("archives/trip.json", text("catalog"));
  writer.write("upload-queue.json", text("queue"));
  writer.write("archives/trip.json", text("catalog, deleted"));
  ASSERT_TRUE(eventually([&] { return writer.failing(); }));
  const int tries = disk.tries();
  writer.finish();
  EXPECT_EQ(disk.tries(), tries + 1);
  writer.write("settings.json", text("after the end"));
  writer.flush();
  writer.finish();
  EXPECT_TRUE(disk.writes().empty());
  EXPECT_EQ(reports.lines(), (Lines{"failing archives/trip.json: No space left on device",
                                    "unsaved archives/trip.json upload-queue.json: No space left on device"}));
}

TEST(StoreWriter, FinishingWritesWhatTheMendedDiskTakes) {
  BreakableDisk disk;
  ReportLines reports;
  StoreWriter writer(disk.writeFile(), reports.reports(), {std::chrono::hours(1), std::chrono::hours(1)});
  disk.breakWith(ENOSPC);
  writer.write("a", text("1"));
  writer.write("b", text("2"));
  ASSERT_TRUE(eventually([&] { return writer.failing(); }));
  disk.mend();
  writer.finish();
  EXPECT_EQ(disk.writes(), (Writes{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(reports.lines(), (Lines{"failing a: No space left on device", "recovered a"}));
}

/// A fault that passes by itself: in the disk, in the encoding, in the reports.
struct PassingFault {
  std::string name;
  std::function<void(int attempt)> disk;     ///< throws on the catalog's failing tries (counted from 1)
  std::function<void(int encoding)> encode;  ///< throws on the catalog's failing encodings (counted from 1)
  bool reportsThrow = false;
  Lines reports;
};

std::vector<PassingFault> passingFaults() {
  const auto never = [](int) {};
  const auto throwErrno = [](int error) { throw std::system_error(error, std::generic_category(), "rename"); };
  return {
      // A refusal of a moment (an indexer, a virus scanner) is only a log line's worth.
      {"a rename refused as busy once",
       [throwErrno](int attempt) {
         if (attempt == 1) throwErrno(EBUSY);
       },
       never,
       false,
       {"failing archives/trip.json: Device or resource busy", "recovered archives/trip.json"}},
      {"a rename refused as busy, three times",
       [throwErrno](int attempt) {
         if (attempt <= 3) throwErrno(EBUSY);
       },
       never,
       false,
       {"failing archives/trip.json: Device or resource busy", "lasting archives/trip.json: Device or resource busy",
        "recovered archives/trip.json"}},
      {"no memory to encode it, once",
       never,
       [](int encoding) {
         if (encoding == 1) throw std::bad_alloc();
       },
       false,
       {"failing archives/trip.json: out of memory", "recovered archives/trip.json"}},
      {"no memory to write it, once",
       [](int attempt) {
         if (attempt == 1) throw std::bad_alloc();
       },
       never,
       false,
       {"failing archives/trip.json: out of memory", "recovered archives/trip.json"}},
      {"reports that throw",
       [throwErrno](int attempt) {
         if (attempt <= 2) throwErrno(EIO);
       },
       never,
       true,
       {"failing archives/trip.json: Input/output error", "lasting archives/trip.json: Input/output error",
        "recovered archives/trip.json"}},
  };
}

TEST(StoreWriter, AFaultThatPassesLeavesEveryWriteLandedInOrder) {
  for (const auto& fault : passingFaults()) {
    SCOPED_TRACE(fault.name);
    std::mutex mutex;
    Writes writes;
    int attempts = 0;
    std::atomic<int> encodings = 0;
    ReportLines reports(fault.reportsThrow);
    StoreWriter writer(
        [&](const fs::path& path, const std::string& text) {
          std::lock_guard lock(mutex);
          if (path == "archives/trip.json") fault.disk(++attempts);
          writes.emplace_back(path.string(), text);
        },
        reports.reports(), quickRetries);
    writer.write("archives/trip.json", [&] {
      fault.encode(++encodings);
      return std::string("catalog");
    });
    writer.write("upload-queue.json", text("queue without the trip"));
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(mutex);
      return writes.size() == 2;
    }));
    EXPECT_EQ(writes, (Writes{{"archives/trip.json", "catalog"}, {"upload-queue.json", "queue without the trip"}}))
        << "the queue never lands before the catalog";
    EXPECT_EQ(reports.lines(), fault.reports);
    EXPECT_FALSE(writer.failing());
  }
}

TEST(StoreWriter, OutOfSpaceItTriesOnlyWhenThereIsRoomAndThenAtOnce) {
  BreakableDisk disk;
  ReportLines reports;
  std::atomic<bool> room = false;
  std::atomic<int> looks = 0;
  // Retries an hour apart: only the room coming back can make the next try.
  StoreWriter writer(disk.writeFile(), reports.reports(),
                     {std::chrono::hours(1), std::chrono::hours(1), std::chrono::milliseconds(5)},
                     [&](const fs::path& path, std::size_t bytes) {
                       EXPECT_EQ(path, "catalog");
                       EXPECT_EQ(bytes, std::string("catalog 2").size());
                       ++looks;
                       return room.load();
                     });
  disk.breakWith(ENOSPC);
  writer.write("catalog", text("catalog 2"));
  writer.write("queue", text("queue"));
  writer.flush();
  ASSERT_TRUE(eventually([&] { return looks >= 3; })) << "looks for room while it waits";
  writer.flush();  // asks for a try at once, which is skipped without touching the full disk
  EXPECT_EQ(disk.tries(), 1) << "a full disk is not filled again";

  disk.mend();
  room = true;
  ASSERT_TRUE(eventually([&] { return disk.writes().size() == 2; })) << "tried as soon as the room is there";
  EXPECT_EQ(disk.writes(), (Writes{{"catalog", "catalog 2"}, {"queue", "queue"}}));
  EXPECT_EQ(reports.lines(), (Lines{"failing catalog: No space left on device",
                                    "lasting catalog: No space left on device", "recovered catalog"}))
      << "a skipped try counts as a failed retry";
}

TEST(StoreWriter, RoomThatTheWriteDoesNotFindKeepsTheRetriesApart) {
  // A quota, or free space the file system keeps for itself: the space looks free, the write
  // still fails. The tries keep their pace rather than following every look.
  BreakableDisk disk;
  StoreWriter writer(disk.writeFile(), {}, {std::chrono::hours(1), std::chrono::hours(1), std::chrono::milliseconds(1)},
                     [](const fs::path&, std::size_t) { return true; });
  disk.breakWith(EDQUOT);
  writer.write("catalog", text("catalog"));
  writer.flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(disk.tries(), 1);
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
