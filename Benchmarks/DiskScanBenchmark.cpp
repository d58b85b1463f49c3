// Whole-disk scan speed and memory beside `du -sk` (see Benchmarks/disk_scan.sh).
//   DiskScanBenchmark generate <folder> <files> <leafFolders>   makes a test tree
//   DiskScanBenchmark scan <folder>                             scans it once and prints figures
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "ZephaltCore/DiskScan.h"

namespace {

namespace fs = std::filesystem;

// `files` small files spread evenly over `leafFolders` folders, grouped ten to a parent folder and
// ten parents to a top folder, with a mix of extensions so every file is classified.
int generate(const fs::path& root, long files, long leafFolders) {
  const char* extensions[] = {"jpg", "txt", "mov", "dat", "swift", "pdf", "mp3", "zip"};
  std::mt19937 random(7);
  std::string bytes(1024, 'x');
  for (long leaf = 0; leaf < leafFolders; ++leaf) {
    const fs::path folder = root / ("top" + std::to_string(leaf / 100)) / ("mid" + std::to_string(leaf / 10 % 10)) /
                            ("leaf" + std::to_string(leaf % 10));
    fs::create_directories(folder);
    const long first = files * leaf / leafFolders;
    const long last = files * (leaf + 1) / leafFolders;
    for (long i = first; i < last; ++i) {
      const auto name = folder / ("file_" + std::to_string(i) + "." + extensions[i % 8]);
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, bytes.data(), random() % bytes.size()) < 0) return 1;
      ::close(fd);
    }
  }
  return 0;
}

int scan(const fs::path& root) {
  const auto start = std::chrono::steady_clock::now();
  const auto result = zephalt::scanDisk({.roots = {root}}, zephalt::currentDate(), {});
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto& top = result.folders.at(0);
  std::printf("seconds=%.3f files=%lld kib=%lld folders=%zu maxrss_kib=%ld\n", elapsed.count(),
              static_cast<long long>(top.fileCount), static_cast<long long>(top.bytes / 1024), result.folders.size(),
              usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "generate" && argc == 5) return generate(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (command == "scan" && argc == 3) return scan(argv[2]);
  std::fprintf(stderr, "usage: %s generate <folder> <files> <leafFolders> | scan <folder>\n", argv[0]);
  return 2;
}
