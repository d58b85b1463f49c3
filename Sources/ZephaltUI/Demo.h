#pragma once

// Demo mode: the whole interface on fake services over a throw-away store filled with believable
// archives, uploads, restores and a whole-disk scan, so every screen can be shown without an AWS
// account and without touching the user's own data. Chosen by "--demo" on the command line; the
// options read with it open the application at a chosen screen (see Demo/DemoOptions.h).

#include <memory>
#include <string>
#include <vector>

#include "ZephaltUI/Demo/DemoFolder.h"

namespace zephalt {
class AppModel;
}

namespace zephalt::Demo {

/// Builds the demo application model in `location` (normally `locate()`, whose base the caller
/// has locked for this run, so no other demo start deletes this one's store), in this order:
/// deletes the demo folder; opens the demo store on its "support" folder; makes the fake storage
/// service (every upload takes `uploadDelay`) and the fake Amazon Photos probe; reads the clock
/// once; writes the demo settings (setup complete exactly without "--demo-wizard") and seeds the
/// archives, the queue, the restores and the download log (see DemoStart.h); makes the
/// application model over them with `PriceTable::usEast1()`, a `SilentNotifier` and the wall
/// clock; gives it the demo Find-space environment; then applies the options: the wizard jumps
/// to the page asked for; the section asked for is selected (for findSpace the demo drive is
/// ticked and a scan started, which the demo environment answers from the event loop); with
/// "--demo-analyze" the sample folder "Summer 2026" goes to the analysis; "--demo-archive" and
/// "--demo-restore" become the archive list's and detail's one-shot requests.
///
/// Never fails: every file-system error is ignored (a store that cannot write keeps the seed data
/// in memory). Sets no log file, never opens the real store folder, never makes the real storage
/// service. Arguments without "--demo" count as demo mode without options. GUI thread, once per
/// process, before the window is shown; the model starts no upload until it is launched.
std::unique_ptr<AppModel> makeApp(const std::vector<std::string>& arguments, const Location& location);

/// The same in `locate()`, for a caller that needs no lock (one demo start per base at a time).
std::unique_ptr<AppModel> makeApp(const std::vector<std::string>& arguments);

}  // namespace zephalt::Demo
