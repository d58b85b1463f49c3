// The archive detail model over a 1,000,000-file catalog, side by side with the command-line tools
// doing the same work on the same data in the same run. Run: Benchmarks/archive_detail.sh.
//   - search (`matchingFiles`) for 1 to 6 typed letters, beside `grep -F -i -c` over the same
//     paths, one a line, its count piped on (with its output going to /dev/null, grep stops at
//     the first hit);
//   - the tree (`FileTree`), beside `sort -f` of the same paths (the locale comes from the
//     environment; the script sets en_US.UTF-8 for both);
//   - the memory of record + tree (+ search index) against the record's own.

#include <QCoreApplication>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "HomeFolderRecord.h"
#include "MemoryProbe.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/PathSearch.h"
#include "ZephaltUI/Worker.h"

namespace fs = std::filesystem;
using namespace zephalt;

using bench::bestOfCommand;
using bench::homeFolderRecord;
using bench::residentBytes;

namespace {

template <typename Work>
double bestOf(int rounds, Work&& work) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) best = std::min(best, bench::secondsFor(work));
  return best;
}

double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path catalogFile = folder / "zephalt-detail-catalog.json";
  const fs::path pathsFile = folder / "zephalt-detail-paths.txt";

  const std::int64_t before = residentBytes();
  ArchiveRecord record = homeFolderRecord();
  const std::int64_t recordBytes = residentBytes() - before;
  {
    std::ofstream paths(pathsFile);
    for (const CatalogFile& file : record.files) paths << file.relativePath << '\n';
    writeFileAtomically(catalogFile, CatalogCodec::encode(record));
  }
  const std::int64_t base = residentBytes() - recordBytes;  // what writing the files left behind
  std::int64_t treeBytes = 0, indexBytes = 0;
  std::size_t folders = 0;
  {
    FileTree built(record.files);
    treeBytes = residentBytes() - base - recordBytes;
    folders = built.folderCount();
  }
  {
    PathSearch built(record.files);
    indexBytes = residentBytes() - base - recordBytes;
  }
  const double tree = bestOf(3, [&] { FileTree built(record.files); });
  const double index = bestOf(3, [&] { PathSearch built(record.files); });
  std::printf("%zu files, %zu folders; catalog JSON %.0f MB\n", record.files.size(), folders,
              megabytes(static_cast<std::int64_t>(fs::file_size(catalogFile))));
  std::printf(
      "\nmemory: record %.0f MB; record + tree %.0f MB = %.2f x the record (target at most 2); "
      "the search index %.0f MB more\n",
      megabytes(recordBytes), megabytes(recordBytes + treeBytes),
      static_cast<double>(recordBytes + treeBytes) / static_cast<double>(recordBytes), megabytes(indexBytes));

  const double sort = bestOfCommand("sort -f '" + pathsFile.string() + "'", 3);
  std::printf("\ntree: best of 3 %.3f s; sort -f of the paths %.3f s; ratio %.2f (target at most 2)\n", tree, sort,
              tree / sort);

  ArchiveDetailModel model(std::move(record), PriceTable::usEast1(), currentDate());
  // The model makes its search index on a worker as it opens; let it arrive.
  while (runningWorkerCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
  std::printf("\nsearch (the index is made on a worker when the page opens: %.3f s)\n", index);
  // "RÉSUMÉ" and "résumé" are typed composed in capitals and decomposed: both find the composed
  // names. The Korean name is in no path.
  for (const char* typed :
       {"t", "tr", "tri", "trip", "q", "qz", "2019", "é", "RÉSUMÉ", "re\u0301sume\u0301", "\ud55c\uad6d"}) {
    model.setSearch(typed);
    std::size_t hits = 0;
    const double search = bestOf(5, [&] { hits = model.matchingFiles().size(); });
    const double grep =
        bestOfCommand(std::string("grep -F -i -c '") + typed + "' '" + pathsFile.string() + "' | cat", 3);
    std::printf("  \"%s\": %7zu files in %6.1f ms (target under 50); grep -F -i -c %6.1f ms\n", typed, hits,
                search * 1000, grep * 1000);
  }
  fs::remove(catalogFile);
  fs::remove(pathsFile);
  return 0;
}
