// The archive detail model over a 1,000,000-file catalog, side by side with the command-line tools
// doing the same work on the same data in the same run. Run: Benchmarks/archive_detail.sh.
//   - search (`matchingFiles`) for 1 to 4 typed characters, beside `grep -F -i -c` over the
//     catalog's JSON;
//   - the tree (`FileTree`), beside `sort -f` of the same paths (the locale comes from the
//     environment; the script sets en_US.UTF-8 for both);
//   - the memory of record + tree (+ search index) against the record's own.
#include <malloc.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

namespace {

constexpr int fileCount = 1'000'000;
constexpr const char* archiveID = "20240301-120000-abcdef";

template <std::size_t N>
const char* pick(std::mt19937_64& random, const std::array<const char*, N>& items) {
  return items[random() % N];
}

/// A million files shaped like a home folder's archive: a dozen top folders, two or three levels
/// of named and dated folders, leaf folders of 20 to 200 files named like camera files, documents
/// and source files, in mixed case with a few accented names; in bundles of 150 files.
ArchiveRecord homeFolderRecord() {
  static constexpr std::array tops{"Photos",       "Documents", "Music",        "Projects",
                                   "Videos",       "Desktop",   "Archive 2015", "Archive 2018",
                                   "Archive 2021", "Scans",     "Downloads",    "Café Notes"};
  static constexpr std::array words{"trip",   "Lisbon", "family",  "Report", "budget", "Invoice",   "draft",
                                    "Final",  "notes",  "meeting", "Summer", "winter", "Überblick", "résumé",
                                    "kids",   "garden", "house",   "Scan",   "letter", "contract",  "render",
                                    "backup", "export", "project", "alpha",  "Beta",   "release",   "Tax"};
  static constexpr std::array extensions{".jpg", ".JPG", ".heic", ".png", ".pdf", ".docx", ".txt",
                                         ".mp3", ".mov", ".cpp",  ".h",   ".md",  ".xlsx", ".zip"};
  std::mt19937_64 random(7);
  ArchiveRecord record;
  record.id = archiveID;
  record.name = "ana";
  record.sourcePath = "/home/ana";
  record.createdAt = Date{std::chrono::milliseconds{1'700'000'000'123}};
  record.status = ArchiveStatus::complete;
  record.files.reserve(fileCount);
  char text[256];
  int bundle = 1;
  int inBundle = 0;
  while (static_cast<int>(record.files.size()) < fileCount) {
    std::string folder = pick(random, tops);
    const int depth = 1 + static_cast<int>(random() % 3);
    for (int level = 0; level < depth; ++level) {
      if (random() % 2 == 0) {
        std::snprintf(text, sizeof text, "/%04d-%02d-%02d %s %s", 2005 + static_cast<int>(random() % 19),
                      1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28), pick(random, words),
                      pick(random, words));
      } else {
        std::snprintf(text, sizeof text, "/%s %d", pick(random, words), static_cast<int>(random() % 200));
      }
      folder += text;
    }
    const int files = 20 + static_cast<int>(random() % 181);
    for (int i = 0; i < files && static_cast<int>(record.files.size()) < fileCount; ++i) {
      if (random() % 5 < 2) {
        std::snprintf(text, sizeof text, "/IMG_%04d%s", static_cast<int>(random() % 10000), pick(random, extensions));
      } else {
        std::snprintf(text, sizeof text, "/%s %s %d%s", pick(random, words), pick(random, words),
                      static_cast<int>(random() % 100), pick(random, extensions));
      }
      const std::int64_t size = static_cast<std::int64_t>(random() % 8'000'000);
      const Date modified{
          std::chrono::milliseconds{1'600'000'000'000 + static_cast<std::int64_t>(random() % 1'000'000'000)}};
      if (++inBundle > 150) ++bundle, inBundle = 1;
      record.files.push_back(
          {folder + text, size, modified,
           StoredLocation::bundle(bundleObjectKey(archiveID, bundle), 70, size, static_cast<std::uint32_t>(random()))});
    }
  }
  for (int b = 1; b <= bundle; ++b)
    record.objects.push_back({bundleObjectKey(archiveID, b), 1'000'000'000, record.createdAt, false, std::nullopt});
  return record;
}

/// Resident memory now, after handing freed memory back to the system.
std::int64_t residentBytes() {
  ::malloc_trim(0);
  return bench::statusBytes("VmRSS");
}

/// Best wall time of `rounds` runs of a shell command (its output discarded). Exit status 1 is
/// grep's "nothing found", no failure.
double bestOfCommand(const std::string& command, int rounds) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round)
    best = std::min(best, bench::secondsFor([&] {
                      const int status = std::system((command + " > /dev/null").c_str());
                      if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
                        std::fprintf(stderr, "failed: %s\n", command.c_str());
                    }));
  return best;
}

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
  for (const char* typed : {"t", "tr", "tri", "trip", "q", "qz", "2019", "é"}) {
    model.setSearch(typed);
    std::size_t hits = 0;
    const double search = bestOf(5, [&] { hits = model.matchingFiles().size(); });
    const double grep = bestOfCommand(std::string("grep -F -i -c '") + typed + "' '" + catalogFile.string() + "'", 3);
    std::printf("  \"%s\": %7zu files in %6.1f ms (target under 50); grep -F -i -c %6.1f ms\n", typed, hits,
                search * 1000, grep * 1000);
  }
  fs::remove(catalogFile);
  fs::remove(pathsFile);
  return 0;
}
