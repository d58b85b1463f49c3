// Demo mode's file work, timed where it runs: the sample folder of "--demo-analyze" (84 sparse
// files, target at most 50 ms) and the Qt-free part of a demo start (delete the demo folder, open
// the store, seed it), which the application model's start then builds on.
//   DemoBenchmark FOLDER [ROUNDS]   times both ROUNDS times (default 20) in fresh folders below
//                                   FOLDER; prints the best and the median of each
// Run: Benchmarks/demo.sh.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MemoryProbe.h"
#include "ZephaltUI/Demo/DemoSample.h"
#include "ZephaltUI/Demo/DemoStart.h"

namespace fs = std::filesystem;
using namespace zephalt;

namespace {

void report(const char* label, std::vector<double> seconds, const char* target) {
  std::ranges::sort(seconds);
  std::printf("%-40s best %6.2f ms, median %6.2f ms over %zu rounds%s\n", label, seconds.front() * 1e3,
              seconds[seconds.size() / 2] * 1e3, seconds.size(), target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: DemoBenchmark FOLDER [ROUNDS]\n");
    return 2;
  }
  const fs::path root = argv[1];
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 20;

  std::vector<double> sample, start;
  for (int round = 0; round < rounds; ++round) {
    const fs::path demo = root / ("round " + std::to_string(round));
    fs::create_directories(demo);
    sample.push_back(bench::secondsFor([&] { Demo::makeSampleFolder(demo); }));
    // A start that finds the previous run's folder (sample included) and replaces it.
    const Demo::Location location{root, demo};
    start.push_back(bench::secondsFor([&] { Demo::start({"zephalt", "--demo"}, location); }));
    fs::remove_all(demo);
  }
  report("sample folder (84 sparse files)", sample, " (target at most 50 ms)");
  report("demo start without the model", start, "");
}
