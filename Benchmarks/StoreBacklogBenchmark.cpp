// How long a change from the window waits for the store while its writes are behind: after a
// spell of failed writes, on a disk that takes its time, and on one whose write hangs. Run:
// Benchmarks/store_backlog.sh.
//   StoreBacklogBenchmark backlog DIR  a LocalStore on DIR with an upload queue of some tens of
//                                      megabytes; its folder is replaced by a file (every write
//                                      fails), the window makes 300 changes, alternating the
//                                      queue and the settings so none replaces another; then the
//                                      folder comes back, and the window goes on making a change
//                                      every 50 ms while the backlog drains
//   StoreBacklogBenchmark hang         the store's writer over a disk whose write hangs for 10 s;
//                                      the window makes 300 changes
// The figure is the longest a single store call of the window's thread took, in each phase.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreWriter.h"

using namespace zephalt;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

/// The longest and the total time of the store calls made through `time`.
struct CallTimes {
  Clock::duration longest{};
  int calls = 0;
  int over100ms = 0;

  void time(const std::function<void()>& call) {
    const auto start = Clock::now();
    call();
    const auto took = Clock::now() - start;
    longest = std::max(longest, took);
    ++calls;
    over100ms += took > std::chrono::milliseconds(100);
  }
  void print(const char* phase) const {
    std::printf("%-58s %4d calls, longest %8.1f ms, over 100 ms: %d\n", phase, calls, milliseconds(longest), over100ms);
  }
};

QueuedUpload upload(int index, int files) {
  std::vector<ScannedFile> scanned;
  for (int i = 0; i < files; ++i)
    scanned.push_back({"Photos/" + std::to_string(i / 1000) + "/IMG_" + std::to_string(i) + ".jpg", 2'000'000 + i,
                       Date{std::chrono::milliseconds{1'650'000'000'000 + i}}, false});
  auto plan = planArchive(scanned, PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                          standardMaxFilesPerBundle);
  return {.archiveID = "queued-" + std::to_string(index),
          .name = "Photos",
          .rootPath = "/home/ana/Photos " + std::to_string(index),
          .files = std::move(scanned),
          .plan = std::move(plan),
          .createdAt = Date{std::chrono::milliseconds{1'700'000'000'000 + index}}};
}

/// One change of the window: the queue's progress, or a setting, by turns.
void change(LocalStore& store, int round) {
  if (round % 2 == 0) {
    auto queue = store.uploadQueue();
    queue[0].progress = (round % 1000) / 1000.0;
    store.setUploadQueue(std::move(queue));
  } else {
    auto settings = store.settings();
    settings.restoreDays = 1 + round % 30;
    store.setSettings(settings);
  }
}

void backlog(const fs::path& dir) {
  const fs::path folder = dir / "Zephalt";
  LocalStore store(folder, ActivityLog::shared(), nullptr, {std::chrono::milliseconds(100), std::chrono::seconds(1)});
  store.setUploadQueue({upload(0, 40'000), upload(1, 40'000)});
  store.flush();
  std::printf("upload queue: %.1f MB\n", fs::file_size(folder / "upload-queue.json") / 1e6);

  // Every write fails while a file stands in the folder's place.
  const fs::path away = dir / "away";
  fs::rename(folder, away);
  writeFileAtomically(folder, "in the way");
  CallTimes failing;
  int round = 0;
  for (; round < 300; ++round) {
    failing.time([&] { change(store, round); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  failing.print("300 changes while every write fails");

  fs::remove(folder);
  fs::rename(away, folder);
  const auto healed = Clock::now();
  CallTimes draining;
  std::atomic<bool> drained = false;
  std::thread waiter([&] {
    store.flush();
    drained = true;
  });
  while (!drained || Clock::now() - healed < std::chrono::seconds(2)) {
    draining.time([&] { change(store, round++); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  waiter.join();
  draining.print("a change every 50 ms once the folder is back");
  std::printf("the backlog drained in %.1f s\n", milliseconds(Clock::now() - healed) / 1000);
}

void hang() {
  // The disk hangs until 10 s from now, or until the window is done.
  std::mutex mutex;
  std::condition_variable letGo;
  bool hanging = true;
  const auto mended = Clock::now() + std::chrono::seconds(10);
  StoreWriter writer([&](const fs::path&, const std::string&) {
    std::unique_lock lock(mutex);
    letGo.wait_until(lock, mended, [&] { return !hanging; });
  });
  CallTimes calls;
  for (int round = 0; round < 300; ++round) {
    calls.time([&] {
      writer.write(round % 2 ? "settings.json" : "upload-queue.json", [] { return std::string(1000, 'x'); });
    });
  }
  calls.print("300 changes while a write hangs (for up to 10 s)");
  {
    std::lock_guard lock(mutex);
    hanging = false;
  }
  letGo.notify_all();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "backlog" && argc > 2) {
    backlog(argv[2]);
  } else if (what == "hang") {
    hang();
  } else {
    std::fprintf(stderr, "usage: StoreBacklogBenchmark backlog DIR | hang\n");
    return 2;
  }
  return 0;
}
