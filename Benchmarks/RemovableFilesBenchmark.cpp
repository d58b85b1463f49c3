// `ArchiveDetailModel::removableFiles()` over a stored archive of a 200,000-file folder, beside
// `find ROOT -type f -printf '%s %T@\n'` reading the same sizes and dates, in the same run.
// Run: Benchmarks/removable_files.sh (it makes the folder with FolderScanBenchmark's layout).
//   RemovableFilesBenchmark ROOT
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MemoryProbe.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"

using namespace zephalt;

namespace {

/// The catalog record a complete upload of `root` would have: every scanned file stored alone.
ArchiveRecord storedArchiveOf(const std::string& root) {
  const ScanResult scan = scanFolder(root);
  ArchiveRecord record;
  record.id = "20240301-120000-abcdef";
  record.name = "tree";
  record.sourcePath = root;
  record.status = ArchiveStatus::complete;
  record.createdAt = currentDate();
  for (const ScannedFile& file : scan.files) {
    const std::string key = "files/" + file.relativePath;
    record.files.push_back({file.relativePath, file.size, file.modified, StoredLocation::object(key)});
    record.objects.push_back({key, file.size, record.createdAt, false, std::nullopt});
  }
  return record;
}

template <typename Work>
double bestOf(int rounds, Work&& work) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) best = std::min(best, bench::secondsFor(work));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: RemovableFilesBenchmark ROOT\n");
    return 2;
  }
  const std::string root = argv[1];
  ArchiveDetailModel model(storedArchiveOf(root), PriceTable::usEast1(), currentDate(),
                           [](const std::filesystem::path&) { throw std::logic_error("no trash here"); });
  const std::string find = "find '" + root + "' -type f -printf '%s %T@\\n' > /dev/null";
  if (std::system(find.c_str()) != 0) return 1;  // warms the cache for both
  std::size_t removable = 0;
  const double ours = bestOf(5, [&] { removable = model.removableFiles().size(); });
  const double theirs = bestOf(5, [&] {
    if (std::system(find.c_str()) != 0) std::exit(1);
  });
  std::printf("removableFiles: %zu of %zu files removable, best of 5: %.3f s\n", removable, model.record().files.size(),
              ours);
  std::printf("find -printf '%%s %%T@':  best of 5: %.3f s\n", theirs);
  std::printf("ratio: %.2f (target at most 1.50)\n", ours / theirs);
  return 0;
}
