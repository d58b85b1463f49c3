// Treemap speed: `squarify` of 1,000,000 values, and one hover frame of the treemap view at
// 1920 × 1080 (a pointer movement, which works both levels out for the hit test, and a full paint,
// which works them out again and draws every tile and the tooltip) over two scans of about
// 1,000,000 folders: a tree with a fan-out of 100, and one whose shown folder has 100,000
// children. Run: Benchmarks/treemap.sh.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ZephaltUI/FindSpace/TreemapLayout.h"
#include "ZephaltUI/FindSpace/TreemapLevels.h"
#include "ZephaltUI/FindSpace/TreemapView.h"

using namespace zephalt;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
  double best, median, p90, worst;  // wall milliseconds
  double cpuMedian;                 // milliseconds of CPU time of the whole process (all threads)
};

double cpuMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time can only be as good as the machine is quiet: the best run shows the work with the
// least interference, CPU time the work itself when other processes compete for the core.
Figures measure(int runs, const std::function<void()>& work) {
  std::vector<double> times, cpu;
  for (int i = 0; i < runs; ++i) {
    const double cpuStart = cpuMilliseconds();
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    cpu.push_back(cpuMilliseconds() - cpuStart);
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  return {times.front(), times[times.size() / 2], times[times.size() * 9 / 10], times.back(), cpu[cpu.size() / 2]};
}

void print(const char* what, const Figures& f) {
  std::printf("  %-32s wall: best %7.2f  median %7.2f  p90 %7.2f  worst %7.2f ms | CPU median %7.2f ms\n", what, f.best,
              f.median, f.p90, f.worst, f.cpuMedian);
}

void squarifyBenchmark() {
  std::mt19937_64 random(3);
  std::lognormal_distribution<double> size(12, 2.5);
  std::vector<double> values(1'000'000);
  for (double& v : values) v = std::round(size(random));
  std::printf("squarify, 1,000,000 log-normal values into 1920 x 1080:\n");
  volatile double sink = 0;
  print("squarify", measure(11, [&] { sink = squarify(values, {0, 0, 1920, 1080})[0].width; }));
  // What the machine charges for the memory alone: squarify's result (32 MB) and its sorting
  // lists (two of 16 MB) allocated and written once, with no arithmetic at all.
  print("baseline: allocate and write 64 MB", measure(11, [&] {
          std::vector<TreemapRect> result(values.size());
          std::vector<std::pair<std::size_t, double>> order(values.size(), {1, 1}), buffer(values.size(), {2, 2});
          sink = result[0].width + order[1].second + buffer[2].second;
        }));
  (void)sink;
}

// A scan built breadth first (siblings get neighbouring indices, as the disk scan gives them):
// `fanOut[d]` children for every folder at depth d. Leaves hold Pareto-distributed bytes (a few
// huge folders, many small ones) of a random kind and date within eight years, and list up to
// three files; every folder's totals are its subtree's.
DiskScanResult makeScan(const std::vector<int>& fanOut) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> unit(0, 1);
  const Date now = currentDate();
  DiskScanResult scan;
  scan.scannedAt = now;
  scan.roots = {0};
  scan.rootPaths = {"/home/bench"};
  scan.folders.emplace_back("bench", std::nullopt);
  std::vector<std::int64_t> level{0};
  for (std::size_t depth = 0; depth < fanOut.size(); ++depth) {
    std::vector<std::int64_t> next;
    next.reserve(level.size() * static_cast<std::size_t>(fanOut[depth]));
    for (const std::int64_t parent : level) {
      for (int c = 0; c < fanOut[depth]; ++c) {
        const auto index = static_cast<std::int64_t>(scan.folders.size());
        scan.folders.emplace_back("folder " + std::to_string(c), parent);
        scan.folders[static_cast<std::size_t>(parent)].children.push_back(index);
        next.push_back(index);
      }
    }
    level = std::move(next);
  }
  for (const std::int64_t leaf : level) {
    DiskFolder& folder = scan.folders[static_cast<std::size_t>(leaf)];
    const auto kind = allFileKinds[random() % 8];
    const auto bytes = static_cast<std::int64_t>(1e6 / std::pow(unit(random) + 1e-9, 1 / 1.15));
    const Date activity = now - std::chrono::hours(static_cast<long>(unit(random) * 24 * 365 * 8));
    const int listed = static_cast<int>(random() % 4);
    std::int64_t rest = bytes;
    for (int f = 0; f < listed; ++f) {
      const std::int64_t fileBytes = rest / 3;
      folder.largestFiles.push_back({"file " + std::to_string(f) + ".bin", fileBytes, kind, activity});
      rest -= fileBytes;
    }
    folder.otherFilesBytes = rest;
    folder.bytes = bytes;
    folder.fileCount = listed + 1;
    folder.kindBytes[kind] = bytes;
    folder.newestActivity = activity;
  }
  // Children have larger indices than their parents, so one backwards pass adds every subtree up.
  for (auto i = scan.folders.size(); i-- > 1;) {
    const DiskFolder& child = scan.folders[i];
    DiskFolder& parent = scan.folders[static_cast<std::size_t>(*child.parent)];
    parent.bytes += child.bytes;
    parent.fileCount += child.fileCount;
    for (const auto& [kind, bytes] : child.kindBytes) parent.kindBytes[kind] += bytes;
    parent.newestActivity = std::max(parent.newestActivity, child.newestActivity);
  }
  return scan;
}

void hoverFrameBenchmark(const char* title, const std::vector<int>& fanOut, int frames) {
  const auto built = Clock::now();
  auto scan = std::make_shared<const DiskScanResult>(makeScan(fanOut));
  std::printf("\n%s: %zu folders, the shown folder has %zu children (built in %.1f s)\n", title, scan->folders.size(),
              scan->folders[0].children.size(), std::chrono::duration<double>(Clock::now() - built).count());

  TreemapView view;
  view.setScan(scan);
  view.setFolder(0);
  view.setStaleAfterMonths(12);
  view.setNow(scan->scannedAt);
  view.resize(1920, 1080);
  const auto levels = view.levels();
  std::size_t drawn = 0;
  for (const auto& tile : levels.outer) drawn += isDrawnTile(tile);
  for (const auto& tile : levels.inner) drawn += isDrawnTile(tile);
  std::size_t labels = 0, snowflakes = 0;
  const auto count = [&](const TreemapTile& tile, bool faded) {
    if (!isDrawnTile(tile)) return;
    const auto look = treemapTileLook(tile, faded, std::nullopt, nullptr);
    labels += look.labelBox.has_value();
    snowflakes += look.snowflakeX.has_value();
  };
  for (std::size_t i = 0; i < levels.outer.size(); ++i) count(levels.outer[i], levels.faded[i]);
  for (const auto& tile : levels.inner) count(tile, false);
  std::printf("  %zu outer tiles, %zu inner tiles, %zu drawn, %zu labels, %zu snowflakes\n", levels.outer.size(),
              levels.inner.size(), drawn, labels, snowflakes);

  QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
  std::mt19937 random(5);
  auto moveAndPaint = [&] {
    const QPointF point(random() % 1920, random() % 1080);
    QMouseEvent move(QEvent::MouseMove, point, point, Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(&view, &move);
    frame.fill(Qt::transparent);
    view.render(&frame);
  };
  moveAndPaint();  // warm the glyph cache
  print("both levels worked out", measure(frames, [&] { (void)view.levels(); }));
  print("hover frame (move + full paint)", measure(frames, moveAndPaint));
  QImage still(view.size(), QImage::Format_ARGB32_Premultiplied);
  print("paint alone", measure(frames, [&] { view.render(&still); }));
}

}  // namespace

// With no argument every part runs; "squarify", "fanout" or "wide" runs one, and a second
// argument sets the number of frames timed (51).
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::string part = argc > 1 ? argv[1] : "";
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 51;
  if (part.empty() || part == "squarify") squarifyBenchmark();
  if (part.empty() || part == "fanout") hoverFrameBenchmark("Fan-out 100 (100 x 100 x 100)", {100, 100, 99}, frames);
  if (part.empty() || part == "wide") hoverFrameBenchmark("A folder of 100,000 children", {100'000, 9}, frames);
  return 0;
}
