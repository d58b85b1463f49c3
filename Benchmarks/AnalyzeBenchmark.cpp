// The analysis of a folder that is stored already, against the folder walk alone; compared with
// `find` on the same tree by Benchmarks/analyze.sh. Every mode opens the store first, so its
// catalog is loaded before the timing and memory readings start.
//   AnalyzeBenchmark prepare ROOT STORE       stores a complete archive of ROOT in the store at STORE
//   AnalyzeBenchmark scan ROOT STORE [N]      scanFolder N times (default 5): the best time, and the
//                                             peak memory of the first run above the loaded store
//   AnalyzeBenchmark analyze ROOT STORE [N]   AnalyzeModel::analyze() N times, each on a fresh model:
//                                             the same readings; then one summary read with every
//                                             file a candidate, and the queue's save of the upload
//                                             the analysis makes (time and file size)
#include <malloc.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "MemoryProbe.h"
#include "ZephaltCore/ArchiveDiff.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Coverage.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Services/RecordBuilder.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace fs = std::filesystem;
using namespace zephalt;

namespace {

void prepare(const fs::path& root, const fs::path& storeFolder) {
  LocalStore store(storeFolder);
  UploadJob job;
  job.scan = scanFolder(root);
  job.plan = planArchive(job.scan.files, PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                         standardMaxFilesPerBundle);
  job.archiveID = "20260101-000000-bench0";
  job.name = root.filename();
  job.createdAt = currentDate();
  store.save(makeRecord(job, job.createdAt, job.createdAt));
  std::printf("stored an archive of %zu files in %s\n", job.scan.files.size(), storeFolder.c_str());
}

/// Resets the peak after giving freed memory back, so a reading counts only what the run holds.
std::int64_t startMeasuring() {
  malloc_trim(0);
  return bench::resetPeak();
}

void scan(const fs::path& root, const fs::path& storeFolder, int repeats) {
  LocalStore store(storeFolder);
  std::printf("store loaded: %zu archives\n", store.archives().size());
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    const auto baseline = startMeasuring();
    std::size_t files = 0;
    best = std::min(best, bench::secondsFor([&] { files = scanFolder(root).files.size(); }));
    if (i == 0) {
      const auto peak = bench::statusBytes("VmHWM") - baseline;
      std::printf("scanFolder: %zu files, peak memory %.1f MB\n", files, static_cast<double>(peak) / 1e6);
    }
  }
  std::printf("scanFolder: best of %d: %.3f s\n", repeats, best);
}

void analyze(const fs::path& root, const fs::path& storeFolder, int repeats) {
  int argc = 1;
  char name[] = "AnalyzeBenchmark";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  LocalStore store(storeFolder);
  FakeAmazonPhotosHelper amazon(storeFolder / "Amazon Photos", true, true);
  std::printf("store loaded: %zu archives\n", store.archives().size());

  std::unique_ptr<AnalyzeModel> model;
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    model.reset();
    const auto baseline = startMeasuring();
    const double seconds = bench::secondsFor([&] {
      model = std::make_unique<AnalyzeModel>(root, store, amazon, PriceTable::usEast1(), AnalyzeEnvironment::system(),
                                             "20260314-093005-bench1", currentDate());
      model->analyze();
      while (model->phase().kind() == AnalyzeModel::Phase::Case::scanning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      }
    });
    best = std::min(best, seconds);
    if (i == 0) {
      const auto peak = bench::statusBytes("VmHWM") - baseline;
      std::printf("analyze: %zu files, %zu still to store, peak memory %.1f MB\n", model->scan()->files.size(),
                  model->changedFiles() ? model->changedFiles()->size() : model->scan()->files.size(),
                  static_cast<double>(peak) / 1e6);
    }
  }
  std::printf("analyze: best of %d: %.3f s\n", repeats, best);

  {
    // Where the time beyond the walk goes: taking the store's shared archives, and the difference
    // to the previous archive (a folder without one builds the coverage index instead).
    std::vector<std::shared_ptr<const ArchiveRecord>> shared;
    std::vector<const ArchiveRecord*> archives;
    std::printf("  parts: sharedArchives() %.3f s", bench::secondsFor([&] {
                  shared = store.sharedArchives();
                  for (const auto& record : shared) archives.push_back(record.get());
                }));
    std::printf(", diff %.3f s", bench::secondsFor([&] { (void)diff(*model->scan(), archives, false); }));
    std::printf(", coverage index %.3f s\n", bench::secondsFor([&] { CoverageIndex index(archives); }));
  }
  model->setOnlyChanges(false);  // every file a candidate: the most a summary read has to do
  double summary = 1e9;
  AnalysisSummary texts;
  for (int i = 0; i < 5; ++i) summary = std::min(summary, bench::secondsFor([&] { texts = model->summary(); }));
  std::printf("summary read over %zu candidates: best of 5: %.1f ms (%s)\n", model->candidateFiles().size(),
              summary * 1e3, texts.headline.c_str());

  const QueuedUpload upload = model->makeQueuedUpload();
  double save = 1e9;
  for (int i = 0; i < 5; ++i) save = std::min(save, bench::secondsFor([&] { store.setUploadQueue({upload}); }));
  std::printf("queue save of that upload: best of 5: %.1f ms, upload-queue.json %.1f MB\n", save * 1e3,
              static_cast<double>(fs::file_size(storeFolder / "upload-queue.json")) / 1e6);
  store.setUploadQueue({});
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 3 ? argv[1] : "";
  const int repeats = argc > 4 ? std::stoi(argv[4]) : 5;
  if (mode == "prepare") {
    prepare(argv[2], argv[3]);
  } else if (mode == "scan") {
    scan(argv[2], argv[3], repeats);
  } else if (mode == "analyze") {
    analyze(argv[2], argv[3], repeats);
  } else {
    std::fprintf(stderr, "usage: %s prepare|scan|analyze ROOT STORE [repeats]\n", argv[0]);
    return 2;
  }
}
