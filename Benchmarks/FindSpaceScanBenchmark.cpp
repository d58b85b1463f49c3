// The Find-space model's whole scan run beside `du -sk` (see Benchmarks/find_space_scan.sh).
//   FindSpaceScanBenchmark <tree>   scans <tree> as the home folder once, through the real
//                                   environment, and prints figures
// One run goes from `startScan()` until the phase is `Ready`, by which time the saved scan has
// been written; the run's completion (after the row refresh) ends the program. Every event the GUI
// thread handles meanwhile is timed, so the longest one is the longest stretch the GUI thread was
// busy at a time. The store and the recent-files list live in a fresh temporary folder.
#include <stdlib.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/FindSpace/FindSpaceEnvironment.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Times every event it delivers; nested deliveries count within the outer one.
class TimingApplication : public QCoreApplication {
 public:
  using QCoreApplication::QCoreApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    const bool outer = depth_++ == 0;
    const auto start = Clock::now();
    const bool handled = QCoreApplication::notify(receiver, event);
    --depth_;
    if (outer) {
      longest = std::max(longest, Clock::now() - start);
      ++events;
    }
    return handled;
  }

  Clock::duration longest{};
  long events = 0;

 private:
  int depth_ = 0;
};

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <tree>\n", argv[0]);
    return 2;
  }
  const fs::path tree = fs::absolute(argv[1]);
  std::string scratch = (fs::temp_directory_path() / "zephalt-find-space-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) return 1;
  ::setenv("XDG_DATA_HOME", scratch.c_str(), 1);  // no recent-files list: no dates to look up

  TimingApplication app(argc, argv);
  zephalt::ActivityLog log(fs::path(scratch) / "activity.log");
  auto store = std::make_shared<zephalt::LocalStore>(fs::path(scratch) / "store");
  zephalt::FindSpaceModel model(
      zephalt::FindSpaceEnvironment::system(tree), store, zephalt::PriceTable::usEast1(),
      [] { return zephalt::currentDate(); }, fs::path(scratch) / "amazon", [] { return std::vector<std::string>{}; },
      [](const fs::path&) {}, [](const fs::path&) {}, log);

  Clock::time_point start, ready, done;
  QObject::connect(&model, &zephalt::FindSpaceModel::phaseChanged, [&] {
    if (std::holds_alternative<zephalt::FindSpaceModel::Ready>(model.phase())) ready = Clock::now();
  });
  QTimer::singleShot(0, [&] {
    start = Clock::now();
    model.startScan([&] {
      done = Clock::now();
      app.quit();
    });
  });
  app.exec();

  const auto& scan = *model.result();
  const bool saved = fs::exists(store->directory() / zephalt::FindSpaceModel::savedScanFileName);
  std::printf("seconds=%.3f completed=%.3f files=%lld folders=%zu saved=%s longest_gui_event_ms=%.2f events=%ld\n",
              std::chrono::duration<double>(ready - start).count(), std::chrono::duration<double>(done - start).count(),
              static_cast<long long>(scan.folders.at(0).fileCount), scan.folders.size(), saved ? "yes" : "no",
              milliseconds(app.longest), app.events);
  fs::remove_all(scratch);
  return saved ? 0 : 1;
}
