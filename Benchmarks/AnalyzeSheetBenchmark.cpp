// How long the analysis sheet takes to follow an option: a click on one of its check boxes
// writes the model's flag, and the sheet reads the summary again and updates its widgets. Run on
// the offscreen platform over a folder of any size (Benchmarks/analyze_sheet.sh uses the folder
// scan's tree of 200,000 files) with an empty store, so every file is a candidate.
//   AnalyzeSheetBenchmark ROOT STORE [N]   opens the sheet, waits for the analysis, then clicks
//                                          "Upload each file separately instead" N times (default
//                                          10): the best and the median time of one click, and
//                                          the same for "Send everything to Deep Archive this time"
#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MemoryProbe.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/AnalyzeView.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace fs = std::filesystem;
using namespace zephalt;

namespace {

void report(const char* what, std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  std::printf("%s: best %.1f ms, median %.1f ms over %zu clicks\n", what, seconds.front() * 1e3,
              seconds[seconds.size() / 2] * 1e3, seconds.size());
}

std::vector<double> clicks(TickBox* box, int repeats) {
  std::vector<double> seconds;
  for (int i = 0; i < repeats; ++i) {
    seconds.push_back(bench::secondsFor([&] { box->click(); }));
    QCoreApplication::processEvents();
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ROOT STORE [repeats]\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path storeFolder = argv[2];
  const int repeats = argc > 3 ? std::stoi(argv[3]) : 10;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  LocalStore store(storeFolder);
  AppSettings settings = store.settings();
  settings.amazonPathwayOn = true;  // so the Deep Archive box shows
  store.setSettings(settings);
  FakeAmazonPhotosHelper amazon(storeFolder / "Amazon Photos", true, true);
  AnalyzeModel model(root, store, amazon, PriceTable::usEast1(), AnalyzeEnvironment::system(), "20260314-093005-bench2",
                     currentDate());
  AnalyzeView sheet(model, std::nullopt, nullptr, nullptr);
  const double ready = bench::secondsFor([&] {
    sheet.show();
    while (model.phase().kind() == AnalyzeModel::Phase::Case::scanning)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  });
  if (model.phase().kind() != AnalyzeModel::Phase::Case::ready) {
    std::fprintf(stderr, "the analysis did not finish: %s\n", model.phase().text().c_str());
    return 1;
  }
  std::printf("sheet ready over %zu files after %.2f s (scan and analysis included)\n", model.scan()->files.size(),
              ready);
  const double summary = bench::secondsFor([&] { (void)model.summary(); });
  std::printf("one summary read: %.1f ms\n", summary * 1e3);
  report("one-by-one click", clicks(sheet.individuallyBox(), repeats));
  report("send-everything click", clicks(sheet.sendEverythingBox(), repeats));
  std::printf("target: under 150 ms per click\n");
}
