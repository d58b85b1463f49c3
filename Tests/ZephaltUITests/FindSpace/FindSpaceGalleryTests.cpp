// Renders the Find-space screen in its states, in both appearances, as PNGs under the build folder
// (gallery/find-space-*.png) for a person to look at: not scanned, the access card with its error,
// scanning, a failure with a note, the demo scan, zoomed and highlighted with the not-scanned card
// open, every row control, and the Move-to-Trash sheet with and without the Amazon Photos line.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QScrollArea>
#include <QTest>
#include <future>

#include "FindSpaceTesting.h"
#include "Support/ScanFixtures.h"
#include "Support/ScopedVariable.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/FindSpace/FindSpaceCards.h"
#include "ZephaltUI/FindSpace/FindSpaceDemo.h"
#include "ZephaltUI/FindSpace/FindSpacePageState.h"
#include "ZephaltUI/FindSpace/FindSpaceView.h"
#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"
#include "ZephaltUI/FindSpace/RowButton.h"
#include "ZephaltUI/FindSpace/SuggestionListCard.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUITests/GalleryShots.h"
#include "ZephaltUITests/WidgetTesting.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;
using test::settle;
using test::utc;
using Model = FindSpaceModel;

using test::gb;
using test::stale;
// Every gallery shot is rendered at this width.
constexpr int pageWidth = 900;

void saveFindSpaceShot(const QWidget& shown, const QImage& image, const QString& name, Appearance appearance) {
  test::saveGalleryImage(shown, image, "find-space-" + name, appearance);
}

/// The whole screen at the page width, as tall as its content.
QImage renderPage(FindSpaceView& view) {
  // A tall first size lets the layout settle at the page width before the content is asked for its
  // height at that width.
  view.resize(pageWidth, 4000);
  settle();
  QWidget* content = view.scrollArea()->widget();
  // Resizing to the content's own height lets the whole page render without scrolling.
  view.resize(pageWidth, content->heightForWidth(pageWidth) + 2);
  settle();
  return test::renderOver(view, Qt::magenta, 2);
}

class FindSpaceGallery : public test::FindSpaceTest {
 protected:
  // HOME points at the test's temporary home while the fixture lives.
  FindSpaceGallery() : homeVariable_("HOME", home.string()) {}
  // Switches back to light so that tests after a dark render start in the light appearance.
  ~FindSpaceGallery() override { test::useAppearance(Appearance::light); }

  std::unique_ptr<FindSpaceView> makeView() {
    auto view = std::make_unique<FindSpaceView>(model());
    view->resize(pageWidth, 1200);
    view->show();
    settle();
    return view;
  }

  /// Renders `view` in both appearances as `name`.
  static void renderBoth(FindSpaceView& view, const QString& name) {
    // Each appearance is switched on before renderPage, which resizes and settles, so the shot
    // reflects that appearance's layout.
    for (const Appearance appearance : test::bothAppearances) {
      test::useAppearance(appearance);
      saveFindSpaceShot(view, renderPage(view), name, appearance);
    }
  }

 private:
  test::ScopedVariable homeVariable_;
};

TEST_F(FindSpaceGallery, BeforeAndDuringAScan) {
  makeModel();
  auto view = makeView();
  renderBoth(*view, "not-scanned");

  // The note is set first so the failed shot shows both the note and the failure.
  view->pageState().setNote("Moved 1,204 files to the Trash.");
  scripted.disk->setError(std::make_exception_ptr(std::runtime_error("disk gone")));
  bool done = false;
  // The completion callback flags the end of the failing scan, and the test waits on that flag.
  model().startScan([&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  renderBoth(*view, "failed");

  scripted.disk->setError(nullptr);
  // Holding keeps the scan running, so the cancel button and the progress text stay on screen for
  // the shot.
  scripted.disk->hold();
  scripted.disk->setReports({{182'431, 96'000'000'000, "/x"}});
  model().startScan();
  ASSERT_TRUE(processEventsUntil([&] { return view->cancelButton() != nullptr; }));
  // The reported count of 182,431 must reach the text before the shot is taken.
  ASSERT_TRUE(processEventsUntil([&] { return view->progressText().startsWith("Looked at 182,431"); }));
  renderBoth(*view, "scanning");
  // Releasing lets the held scan finish before the fixture is torn down.
  scripted.disk->release();
}

TEST_F(FindSpaceGallery, TheAccessCardWithItsError) {
  *scripted.fullDiskAccess = false;
  *scripted.drives = {"/media/ana/Backup", "/media/ana/Travel Disk"};
  makeModel();
  auto view = makeView();
  model().requestScan();
  // Without full disk access, the card is expected to show its error after the second request.
  model().requestScan();
  ASSERT_TRUE(view->accessCard() && view->accessCard()->showsError());
  renderBoth(*view, "access");
}

TEST_F(FindSpaceGallery, TheDemoScan) {
  makeModel(FindSpaceDemo::environment(clock));
  scanAndWait();
  auto view = makeView();
  // The treemap card is built only after the scan result arrives, so the test waits for it before
  // rendering.
  ASSERT_TRUE(processEventsUntil([&] { return view->treemapCard() != nullptr; }));
  settle();
  renderBoth(*view, "demo");

  view->pageState().setZoom(4);  // Downloads: a folder holding two suggestions
  view->pageState().setHighlight(FileKind::archives);
  view->notScannedCard()->disclosure()->setExpanded(true);
  renderBoth(*view, "zoomed");
  view->pageState().setZoom(2);  // 2019 Trip: a suggestion, with its row control
  renderBoth(*view, "zoomed-suggestion");
}

TEST_F(FindSpaceGallery, EveryRowControlAndTheSheet) {
  // Writes 1000-byte files dated 2014 named "<prefix><n>.bin".
  const auto files = [](const fs::path& folder, const std::string& prefix, int first, int count) {
    for (int n = first; n < first + count; ++n)
      test::writeScannedFile(folder, prefix + std::to_string(n) + ".bin", std::string(1000, 'x'), utc(2014, 3, 1));
  };
  files(home / "Stored", "s", 0, 3);
  test::archiveFolder(store(), home / "Stored", "20240101-000000-aaaaaa", clock);
  files(home / "Mixed", "m", 0, 3);
  test::archiveFolder(store(), home / "Mixed", "20240102-000000-bbbbbb", clock);
  // After Mixed is archived it gets one new file, so its row offers a backup of new files.
  files(home / "Mixed", "m", 3, 1);
  for (const char* name : {"Fresh", "Queued", "Waiting"}) fs::create_directories(home / name);
  // Queued is listed as uploading, and Unplugged is reported missing on the next line, so both get
  // their own row states.
  uploading = {(home / "Queued").string()};
  scripted.missing->insert((home / "Unplugged").string());
  // The model shows this saved scan without a scan being run. The row sizes come from this list,
  // not from the small files on disk, and they also set the row order from 90 GB down to 30 GB.
  writeFileAtomically(savedScanFile(), encodeDiskScan(test::flatScan(
                                           home.string(), clock,
                                           {
                                               {"Stored", 90 * gb, stale},
                                               {"Mixed", 80 * gb, stale},
                                               {"Fresh", 70 * gb, stale},
                                               {"Queued", 60 * gb, stale},
                                               {"Unplugged", 50 * gb, stale},
                                               {"Photos Library.photoslibrary", 40 * gb, stale, 0, false, true},
                                               {"Waiting", 30 * gb, stale},
                                           })));
  // The last checked row's check waits, so it shows the spinner.
  std::promise<void> gate;
  auto environment = scripted.make();
  // Wraps the folder check so that Waiting's check blocks until the gate opens while every other
  // folder is checked normally.
  environment.scanFolder = [real = environment.scanFolder, waiting = (home / "Waiting").string(),
                            opened = gate.get_future().share()](const fs::path& folder, std::stop_token stop) {
    if (folder.string() == waiting) opened.wait();
    return real(folder, stop);
  };
  makeModel(std::move(environment));
  auto view = makeView();
  // The wait lasts until all seven rows exist and only the last one, Waiting with the smallest
  // size, still spins.
  ASSERT_TRUE(processEventsUntil([&] {
    const auto* list = view->listCard();
    if (!list || list->rowButtons().size() != 7) return false;
    const auto& buttons = list->rowButtons();
    return std::count_if(buttons.begin(), buttons.end(), [](RowButton* b) { return b->isSpinning(); }) == 1 &&
           buttons.back()->isSpinning();
  }));
  view->pageState().setNote("Moved 3 files to the Trash.");
  renderBoth(*view, "rows");

  const SpaceSuggestion stored = model().suggestions().items.front();
  // The first item is Stored, the largest, and its row state must be Free for the sheet to be
  // meaningful.
  ASSERT_TRUE(std::holds_alternative<Model::Free>(model().rowState(stored)));
  for (const bool amazon : {false, true}) {
    // The setting is changed before each sheet is built, giving one shot without the Amazon Photos
    // line and one with it.
    auto settings = store().settings();
    settings.amazonPathwayOn = amazon;
    store().setSettings(settings);
    MoveToTrashSheet sheet(
        model(), stored, [] {}, [] {});
    sheet.show();
    settle();
    for (const Appearance appearance : test::bothAppearances) {
      test::useAppearance(appearance);
      saveFindSpaceShot(sheet, test::renderOver(sheet, Qt::magenta, 2), amazon ? "sheet-amazon" : "sheet", appearance);
    }
  }
  // Opening the gate lets Waiting's blocked check return, so its work can finish before teardown.
  gate.set_value();
}

}  // namespace
}  // namespace zephalt
