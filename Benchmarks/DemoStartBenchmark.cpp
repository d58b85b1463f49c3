// Demo start to the first painted window, beside the smallest Qt window, each in a process of its
// own so the program's own start-up counts:
//   DemoStartBenchmark minimal   a QApplication and one empty 1040 × 720 widget, shown
//   DemoStartBenchmark demo      `Demo::makeApp` (delete the demo folder, seed it, make the
//                                model) and the application's scene, its window shown
// Each prints one line: milliseconds from the start of `main` to the end of the window's first
// paint, and for the demo also the model's and the scene's share. Demo mode keeps its folder in
// $XDG_RUNTIME_DIR: point it at a scratch folder. Run: Benchmarks/demo_start.sh.
#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "FirstPaint.h"
#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Demo.h"
#include "ZephaltUI/Main/AppScene.h"
#include "ZephaltUI/Main/Quitting.h"

using zephalt::bench::Clock;
using zephalt::bench::FirstPaint;
using zephalt::bench::msSince;

int main(int argc, char** argv) {
  const auto start = Clock::now();
  const bool demo = argc > 1 && std::strcmp(argv[1], "demo") == 0;
  if (argc < 2 || (!demo && std::strcmp(argv[1], "minimal") != 0)) {
    std::fprintf(stderr, "usage: DemoStartBenchmark minimal|demo\n");
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  if (!demo) {
    QWidget window;
    window.resize(1040, 720);
    FirstPaint paint(window, start);
    window.show();
    QApplication::exec();
    std::printf("%.2f\n", paint.milliseconds());
    return 0;
  }

  const auto modelStart = Clock::now();
  std::unique_ptr<zephalt::AppModel> app = zephalt::Demo::makeApp({"zephalt", "--demo"});
  const double modelMs = msSince(modelStart);
  const auto sceneStart = Clock::now();
  auto scene = std::make_unique<zephalt::AppScene>(*app, false);
  const double sceneMs = msSince(sceneStart);
  FirstPaint paint(scene->window(), start);
  scene->showWindow();
  QApplication::exec();
  std::printf("%.2f %.2f %.2f\n", paint.milliseconds(), modelMs, sceneMs);
  // The seeded upload runs in the background: stop it before the models go.
  zephalt::finishQuitting([&] {
    scene.reset();
    app.reset();
  });
  return 0;
}
