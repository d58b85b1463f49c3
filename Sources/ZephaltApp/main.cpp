// The entry point: chooses between the real application and demo mode, guards the store against
// a second instance, points the activity log at its file, builds the object graph, shows the
// scene, and on quitting stops every worker before the models go.

#include <QApplication>
#include <QSystemTrayIcon>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltServices/StorageServiceFactory.h"
#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Demo.h"
#include "ZephaltUI/Main/AppScene.h"
#include "ZephaltUI/Main/Quitting.h"
#include "ZephaltUI/Main/SingleInstance.h"
#include "ZephaltUI/Main/StartRefusal.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/SystemAmazonPhotosHelper.h"
#include "ZephaltUI/SystemNotifier.h"

#ifndef ZEPHALT_VERSION
#define ZEPHALT_VERSION ""
#endif

namespace {

using namespace zephalt;

/// "Zephalt <version> started", with "?" for a build without a version.
std::string startLine() {
  const std::string_view version = ZEPHALT_VERSION;
  return "Zephalt " + std::string(version.empty() ? "?" : version) + " started";
}

/// The real application's model over the store folder, whose lock `instance` holds.
std::unique_ptr<AppModel> makeRealApp(const std::filesystem::path& folder, const SingleInstance& instance) {
  auto notifier = std::make_shared<SystemNotifier>();
  // The store tells the user through the notifier when it cannot save its files.
  auto store = std::make_shared<LocalStore>(folder, ActivityLog::shared(), notifier);
  // The lock file goes with a removed store folder: it is taken again as soon as the store makes
  // the folder again, so a later launch still finds it held.
  store->whenFolderMadeAgain(instance.lockKeeper());
  std::shared_ptr<StorageService> service = makeRealStorageService(folder);
  auto amazon = std::make_shared<SystemAmazonPhotosHelper>(defaultAmazonPhotosFolder());
  return std::make_unique<AppModel>(store, service, amazon, PriceTable::usEast1(), notifier);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Kept before QApplication takes out the arguments it understands.
  const std::vector<std::string> arguments(argv, argv + argc);
  const bool demo = std::find(arguments.begin(), arguments.end(), "--demo") != arguments.end();

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zephalt"));
  QApplication::setDesktopFileName(QStringLiteral("app.zephalt"));
  QApplication::setQuitOnLastWindowClosed(false);  // the scene decides when closing quits
  // SIGTERM, SIGINT and SIGHUP quit the way the menu does, from here on; the loop picks them up
  // once it runs.
  QuitSignals quitSignals;
  QObject::connect(&quitSignals, &QuitSignals::requested, &application, &QCoreApplication::quit);

  // Demo mode keeps its lock in the private folder beside "Zephalt Demo", never inside it, so a
  // second demo start hands over before it could delete the running one's store.
  const std::optional<Demo::Location> demoLocation = demo ? std::optional(Demo::locate()) : std::nullopt;
  const std::filesystem::path folder = demo ? demoLocation->base : LocalStore::defaultDirectory();
  // Before the log or the store is touched: one instance per store.
  SingleInstance instance(folder);
  if (instance.outcome() == SingleInstance::Outcome::handedOver) return 0;
  if (instance.outcome() == SingleInstance::Outcome::refused) {
    // Never run unguarded: a second instance could run the same upload queue over the same store.
    refuseToStart(instance.problem(), quitSignals);
    return 1;
  }

  std::unique_ptr<AppModel> app;
  if (demo) {
    app = Demo::makeApp(arguments, *demoLocation);  // no log file in demo mode
  } else {
    ActivityLog::shared().setFile(folder / "logs" / "activity.log");
    ActivityLog::shared().write(startLine());
    app = makeRealApp(folder, instance);
  }
  // From here on, every way out writes what the store still has to write: the quit below, and
  // also Qt's exit() when the display goes away and the quick exit after a worker that hangs.
  const StoreWritesOnExit storeWritesOnExit(app->store());
  auto scene = std::make_unique<AppScene>(*app, QSystemTrayIcon::isSystemTrayAvailable());
  QObject::connect(&instance, &SingleInstance::showRequested, scene.get(), &AppScene::showWindow);
  QObject::connect(scene.get(), &AppScene::quitRequested, &application, &QCoreApplication::quit, Qt::QueuedConnection);

  scene->showWindow();
  QApplication::exec();

  if (!finishQuitting([&] {
        scene.reset();
        app.reset();
      })) {
    // A worker did not stop in time: the models stay alive under it and the process ends here,
    // once the store has written what it still had to.
    std::quick_exit(0);
  }
  return 0;
}
