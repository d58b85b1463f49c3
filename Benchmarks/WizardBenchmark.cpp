// How quickly the first-run wizard's window comes up: making the wizard model and its window
// (frame, step dots, welcome page, button bar), showing it at 860 × 600 and painting it for the
// first time, on the offscreen platform. The first opening of the process is measured apart,
// since it also loads the fonts and the symbol table once; then 50 openings in a row. Target:
// under 200 ms. Run: Benchmarks/wizard.sh.
#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "ZephaltCore/UUID.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Wizard/WizardModel.h"
#include "ZephaltUI/Wizard/WizardView.h"

using namespace zephalt;
using Clock = std::chrono::steady_clock;

namespace {

/// One opening: model, window, show, layout and first paint; returns wall milliseconds.
double openWizard(const std::filesystem::path& folder) {
  auto store = std::make_shared<LocalStore>(folder / "store");
  auto service = std::make_shared<FakeStorageService>();
  auto amazon = std::make_shared<FakeAmazonPhotosHelper>(folder / "Pictures", false, false);
  const auto start = Clock::now();
  WizardModel model(store, service, amazon, WizardModel::Mode::full);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new WizardView(
      model, [] {}, {}, [](const QUrl&) {}));
  window.resize(860, 600);
  window.show();
  QApplication::processEvents();  // the layout requests of showing
  QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
  window.render(&frame);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const auto folder = std::filesystem::temp_directory_path() / ("zephalt-wizard-bench-" + makeUUID());
  std::filesystem::create_directories(folder);

  const double first = openWizard(folder);
  std::vector<double> times;
  for (int run = 0; run < 50; ++run) times.push_back(openWizard(folder));
  std::sort(times.begin(), times.end());
  std::printf("first-run wizard, build + first paint at 860 x 600 (target < 200 ms)\n");
  std::printf("  first in the process %7.2f ms\n", first);
  std::printf("  then 50 openings: best %7.2f  median %7.2f  p90 %7.2f  worst %7.2f ms\n", times.front(),
              times[times.size() / 2], times[times.size() * 9 / 10], times.back());
  std::filesystem::remove_all(folder);
  return first < 200 && times[times.size() / 2] < 200 ? EXIT_SUCCESS : EXIT_FAILURE;
}
