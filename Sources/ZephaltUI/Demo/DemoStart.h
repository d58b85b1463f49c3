#pragma once

// The Qt-free half of starting demo mode: a fresh demo folder, the demo store filled with the
// seed data, and the fake services, ready for the application model to be made over them.
//
// The application's demo builder runs, on the GUI thread and in this order:
//   1. `Demo::locate()`, then takes the demo instance's single-instance lock in `location.base`
//      (beside the demo folder, never inside it, so reseeding cannot delete a running demo's lock;
//      a second demo start hands over to the running one and exits 0 before anything is deleted);
//   2. `Demo::start(arguments, location)`, which deletes and reseeds the demo folder;
//   3. the application model over `store`, `service`, `amazon`, `prices` and `notifier` with the
//      wall clock; then the demo Find-space environment for `now` before the Find-space model is
//      made, and the `requests`: the wizard jumps to `requests.wizardPage` (a page name of
//      `Demo::wizardPages`), the section `requests.section` is selected (findSpace also ticks the
//      demo drive and starts a scan), `sampleFolder` is handed to the analysis when present, and
//      `openArchiveID` and `restorePaths` become the archive list's and detail's one-shot requests.
// Nothing here sets a log file, opens the real store folder, or makes the real storage service.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Demo/DemoFolder.h"
#include "ZephaltUI/Demo/DemoOptions.h"

namespace zephalt {
class LocalStore;
class FakeStorageService;
class FakeAmazonPhotosHelper;
class SilentNotifier;
}  // namespace zephalt

namespace zephalt::Demo {

/// How long every upload takes in demo mode, so the seeded upload is seen in progress.
inline constexpr std::chrono::seconds uploadDelay{600};
/// The demo store's folder in the demo folder.
inline constexpr std::string_view supportFolder = "support";
/// The Amazon Photos folder the fake probe reports, in the demo store's folder; never created.
inline constexpr std::string_view amazonPhotosFolder = "Zephalt for Amazon Photos";

/// What a demo start built: the services the application model is made over, the date every
/// seeded value is relative to, and what the options ask to open. The services are shared with
/// the models and workers that use them.
struct Start {
  Location location;
  /// The demo store on "support" in the demo folder, holding the seed data.
  std::shared_ptr<LocalStore> store;
  /// The fake storage service; every upload takes `uploadDelay`.
  std::shared_ptr<FakeStorageService> service;
  /// The fake probe: "Zephalt for Amazon Photos" in the store folder, installed and running.
  std::shared_ptr<FakeAmazonPhotosHelper> amazon;
  /// Shows nothing.
  std::shared_ptr<SilentNotifier> notifier;
  /// The built-in price table.
  PriceTable prices;
  /// The start of the demo run, as read once (whole milliseconds).
  Date now;
  /// What the demo options ask for.
  Requests requests;
  /// The sample folder "Summer 2026", made only for "--demo-analyze".
  std::optional<std::filesystem::path> sampleFolder;
};

/// Starts a demo run in `location` at `now`: deletes the demo folder, opens the store on its
/// "support" folder, makes the fake services, writes the demo settings (setup complete exactly
/// when "--demo-wizard" is absent), then the archives, the queue (making "Grandpa's Slides"),
/// the restores and the download log, and, for "--demo-analyze", the sample folder. Arguments
/// without "--demo" count as demo mode without options. Every file-system failure is ignored: a
/// store that cannot write keeps the seed data in memory. Never throws (but for lack of memory).
Start start(const std::vector<std::string>& arguments, const Location& location, Date now);

/// The same, at the current time cut to whole milliseconds (so every seeded date survives the
/// catalog's millisecond form unchanged).
Start start(const std::vector<std::string>& arguments, const Location& location);

}  // namespace zephalt::Demo
