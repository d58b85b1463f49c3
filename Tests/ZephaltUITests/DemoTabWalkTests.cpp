// The keyboard over the demo: Tab walks round every page of the main window, every wizard page and
// every sheet, in both appearances, and each stop must show the focus (TabWalk.h). Each walk goes
// to build/test/gallery as tab-<page>-light.png and -dark.png.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "GalleryShots.h"
#include "TabWalk.h"
#include "WidgetTesting.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/AnalyzeView.h"
#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Demo.h"
#include "ZephaltUI/FindSpace/FindSpaceCards.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/FindSpacePageState.h"
#include "ZephaltUI/FindSpace/FindSpaceView.h"
#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"
#include "ZephaltUI/FindSpace/TreemapCard.h"
#include "ZephaltUI/Main/AppScene.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"
#include "ZephaltUI/Main/ArchiveListView.h"
#include "ZephaltUI/Main/MainView.h"
#include "ZephaltUI/Settings/DeleteSheet.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Settings/SettingsModel.h"
#include "ZephaltUI/Settings/SettingsView.h"
#include "ZephaltUI/Settings/ToggleSwitch.h"
#include "ZephaltUI/Upload/UploadRowView.h"
#include "ZephaltUIBaseTests/DemoTesting.h"

namespace zephalt {
namespace {

using namespace test;
using Section = AppModel::Section;

class DemoKeyboard : public ::testing::Test {
 protected:
  // The scene is built over *app_, so it is reset first. Resetting both here also means they are
  // gone before sandbox_, which, being declared last, the fixture's own destructor would tear down
  // first. The light appearance is put back so a test that ended in dark does not carry it into
  // the next.
  void TearDown() override {
    scene_.reset();
    app_.reset();
    useAppearance(Appearance::light);
  }

  /// A demo start with `options`, its window shown and active.
  MainWindow& show(const std::vector<std::string>& options = {}) {
    // Any earlier demo goes first, scene before app as in TearDown, so each call starts fresh. For
    // example, the options {"--demo-section=settings"} make the arguments zephalt, --demo,
    // --demo-section=settings.
    scene_.reset();
    app_.reset();
    std::vector<std::string> arguments{"zephalt", "--demo"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    app_ = Demo::makeApp(arguments);
    scene_ = std::make_unique<AppScene>(*app_, false);
    scene_->showWindow();
    // Activation matters because tabTo sends its Tab presses to no named widget, so they land
    // wherever the active window has its focus.
    activate(scene_->window());
    return scene_->window();
  }

  // Both calls are made, then the test waits until the window reports itself active; a window that
  // never does records a failure, but the test goes on. settleLayouts lets pending layout work
  // finish, so later positions and renders are final.
  static void activate(QWidget& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    settleLayouts();
  }

  MainView& view() { return *scene_->window().view(); }
  template <class Page>
  Page& page() {
    // The main view's current page is cast to Page; the EXPECT records a failure when the page
    // shown is of another type.
    auto* shown = qobject_cast<Page*>(view().page());
    EXPECT_NE(shown, nullptr);
    return *shown;
  }

  /// Find space with the demo scan in and its rows checked.
  FindSpaceView& scannedFindSpace() {
    show({"--demo-section=findSpace"});
    // There are two waits: first for the model to reach Ready, then until no suggestion row is
    // still Checking. That way every row shows its final state before focus or pixels are looked
    // at.
    EXPECT_TRUE(processEventsUntil(
        [&] { return std::holds_alternative<FindSpaceModel::Ready>(app_->findSpaceModel().phase()); }));
    FindSpaceModel& model = app_->findSpaceModel();
    EXPECT_TRUE(processEventsUntil([&] {
      return std::ranges::none_of(model.suggestions().items, [&](const SpaceSuggestion& suggestion) {
        return std::holds_alternative<FindSpaceModel::Checking>(model.rowState(suggestion));
      });
    }));
    settleLayouts();
    return page<FindSpaceView>();
  }

  /// The window on top now (a sheet just opened), made active.
  static QWidget& sheetOpened() {
    QWidget* sheet = nullptr;
    // Polls until some modal widget is active, keeping it in sheet through the assignment inside
    // the condition.
    EXPECT_TRUE(processEventsUntil([&] { return (sheet = QApplication::activeModalWidget()) != nullptr; }));
    activate(*sheet);
    return *sheet;
  }

  std::unique_ptr<AppModel> app_;
  std::unique_ptr<AppScene> scene_;

 private:
  DemoSandbox sandbox_;
};

// MARK: Every stop shows the focus

TEST_F(DemoKeyboard, EverySectionPageShowsEachTabStop) {
  // Each section gets its own demo, and its shot name is the section id, e.g. tab-settings. Find
  // space needs its scan done first, hence scannedFindSpace instead of a plain show.
  for (const Section section : AppModel::allSections) {
    const std::string id(AppModel::sectionID(section));
    SCOPED_TRACE(id);
    if (section == Section::findSpace) {
      scannedFindSpace();
    } else {
      show({"--demo-section=" + id});
    }
    // Expanding the advanced group puts the controls inside it into the walk as well.
    if (section == Section::settings) page<SettingsView>().advanced()->setExpanded(true);
    saveTabWalkShots(scene_->window(), QString::fromStdString("tab-" + id));
  }
}

TEST_F(DemoKeyboard, TheArchiveDetailShowsEachTabStopWithFilesAndWithPhotosOnly) {
  for (const char* archive : {"demo-family", "demo-phone"}) {
    SCOPED_TRACE(archive);
    show({std::string("--demo-archive=") + archive});
    // The detail view is made after the window shows, so the walk waits until the list has one.
    ASSERT_TRUE(processEventsUntil([&] { return page<ArchiveListView>().detail() != nullptr; }));
    settleLayouts();
    saveTabWalkShots(scene_->window(), QString("tab-archive-") + archive);
  }
}

TEST_F(DemoKeyboard, EveryWizardPageShowsEachTabStop) {
  // These names go to --demo-wizard unchanged, each giving a shot such as tab-wizard-signIn.
  for (const std::string name :
       {"welcome", "createAccount", "signIn", "setup", "photosChoice", "amazonSetup", "done"}) {
    SCOPED_TRACE(name);
    show({"--demo-wizard=" + name});
    saveTabWalkShots(scene_->window(), QString::fromStdString("tab-wizard-" + name));
  }
}

TEST_F(DemoKeyboard, EverySheetShowsEachTabStop) {
  struct Case {
    const char* name;
    /// Opens the sheet in a fresh demo.
    std::function<void()> open;
  };
  const Case cases[] = {
      {"analysis",
       [this] {
         show({"--demo-analyze"});
         ASSERT_TRUE(processEventsUntil([&] { return app_->analyzing()->phase() == AnalyzeModel::Phase::ready(); }));
       }},
      {"restore", [this] { show({"--demo-restore"}); }},
      {"amazon-photos",
       [this] {
         show({"--demo-section=settings"});
         // The pathway is turned off in the model first, so the click on the switch turns it on,
         // which is what opens this case's sheet.
         app_->settingsModel().setPathway(false);
         QTest::mouseClick(page<SettingsView>().pathwaySwitch(), Qt::LeftButton);
       }},
      {"delete",
       [this] {
         show({"--demo-section=settings"});
         page<SettingsView>().deleteButtons().front()->click();
       }},
      {"remove",
       [this] {
         show({"--demo-archive=demo-family"});
         ASSERT_TRUE(processEventsUntil([&] { return page<ArchiveListView>().detail() != nullptr; }));
         ArchiveDetailView& detail = *page<ArchiveListView>().detail();
         // Selecting the record's first file by its relative path gives confirmRemoval something
         // to remove.
         detail.model().setSelection({detail.model().record().files.front().relativePath});
         detail.confirmRemoval();
       }},
      {"move-to-trash",
       [this] {
         FindSpaceView& findSpace = scannedFindSpace();
         // Marking the first suggestion as confirming is what brings up the move-to-trash sheet.
         findSpace.pageState().setConfirming(app_->findSpaceModel().suggestions().items.front());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    // The walk runs over the sheet that sheetOpened found and activated, not over the main window
    // behind it.
    saveTabWalkShots(sheetOpened(), QString("tab-sheet-") + c.name);
  }
}

// MARK: Tab scrolls to each control and shows its ring

/// Presses Tab in the active window until `target` has the focus; false when it never comes.
bool tabTo(const QWidget* target) {
  // Each press goes to the focused widget of the active window and is followed by settleLayouts,
  // so any scrolling the focus change causes is done before the check. After 100 presses without
  // reaching target it gives up, e.g. for a control that is hidden.
  for (int press = 0; press < 100; ++press) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    settleLayouts();
    if (target->hasFocus()) return true;
  }
  return false;
}

/// Whether all of `control` shows in the viewport of the scroll area it is in.
bool wholeInViewport(const QWidget& control, const QAbstractScrollArea& area) {
  // Maps the control's top-left corner into viewport coordinates and needs its whole rectangle
  // inside. For example, in a viewport 400 high, a control at y 390 that is 30 high spans 390 to
  // 420, so it fails.
  return area.viewport()->rect().contains(QRect(control.mapTo(area.viewport(), QPoint()), control.size()));
}

TEST_F(DemoKeyboard, AControlThatTabScrollsIntoViewShowsItsRing) {
  struct Case {
    const char* name;
    /// Opens the page; returns its scroll area and the controls to reach, in Tab order (the last
    /// ones round again past the sidebar, from the bottom of the page to its top).
    std::function<std::pair<QAbstractScrollArea*, std::vector<QWidget*>>()> open;
  };
  // Settings opens with the advanced group expanded and asks for the first and last delete
  // buttons, then the pathway switch. Find space asks for the not-scanned card's disclosure
  // header, then the scan button.
  const Case cases[] = {
      {"settings",
       [this] {
         show({"--demo-section=settings"});
         SettingsView& settings = page<SettingsView>();
         settings.advanced()->setExpanded(true);
         settleLayouts();
         const auto deletes = settings.deleteButtons();
         return std::pair<QAbstractScrollArea*, std::vector<QWidget*>>{
             settings.scrollArea(), {deletes.front(), deletes.back(), settings.pathwaySwitch()}};
       }},
      {"find space",
       [this] {
         FindSpaceView& findSpace = scannedFindSpace();
         return std::pair<QAbstractScrollArea*, std::vector<QWidget*>>{
             findSpace.scrollArea(), {findSpace.notScannedCard()->disclosure()->header(), findSpace.scanButton()}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [area, controls] = c.open();
    QWidget& window = scene_->window();
    for (const QWidget* control : controls) {
      // Each tabTo carries on from wherever the previous control left the focus, so the controls
      // must be listed in their Tab order.
      ASSERT_TRUE(tabTo(control)) << stopName(*control);
      EXPECT_TRUE(wholeInViewport(*control, *area)) << stopName(*control);
      // 2 points left of the control's middle, where its ring runs.
      const QPoint middle = control->mapTo(&window, QPoint(0, control->height() / 2));
      const QImage image = renderOver(window, zpBackground.current());
      // For a control at window x 120 that is 28 high, middle is at x 120, 14 down, and the pixel
      // read is at x 118. It is checked against the primary colour with a tolerance of 2.
      EXPECT_TRUE(colorNear(pixel(image, middle.x() - 2, middle.y()), zpPrimary.current(), 2)) << stopName(*control);
    }
  }
}

TEST_F(DemoKeyboard, PageDownAndUpOnAControlScrollItsPage) {
  show({"--demo-section=settings"});
  SettingsView& settings = page<SettingsView>();
  settings.advanced()->setExpanded(true);
  settleLayouts();
  ASSERT_TRUE(tabTo(settings.pathwaySwitch()));
  const QScrollBar* bar = settings.scrollArea()->verticalScrollBar();
  // The bar starts at the top with the switch focused, so the PageDown below has room to scroll.
  ASSERT_EQ(bar->value(), 0);
  QTest::keyClick(settings.pathwaySwitch(), Qt::Key_PageDown);
  EXPECT_GT(bar->value(), 0);
  QTest::keyClick(settings.pathwaySwitch(), Qt::Key_PageUp);
  EXPECT_EQ(bar->value(), 0);
  // Paging moves the scroll area but must leave the focus on the switch.
  EXPECT_TRUE(settings.pathwaySwitch()->hasFocus());
}

// MARK: Tab follows the screen after a page changes

TEST_F(DemoKeyboard, TabReachesControlsMadeLaterWhereTheyShow) {
  struct Case {
    const char* name;
    /// Changes the page so that controls are made anew; returns the page and one of them.
    std::function<std::pair<QWidget*, QWidget*>()> change;
  };
  const Case cases[] = {
      {"an upload queued while the archive list shows",
       [this] {
         show({"--demo-analyze"});
         AnalyzeView* sheet = view().analysisSheet();
         EXPECT_TRUE(processEventsUntil([&] { return sheet->startButton()->isEnabled(); }));
         // Pressing start on the analysis sheet queues an upload, which gives the archive list a
         // new upload row. Its pause button is taken when shown, else its remove button.
         QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
         settleLayouts();
         ArchiveListView& list = page<ArchiveListView>();
         UploadRowView* row = list.uploadRows().back();
         return std::pair<QWidget*, QWidget*>{
             &list, row->pauseButton()->isVisible() ? row->pauseButton() : row->removeButton()};
       }},
      {"a legend entry pressed with Space",
       [this] {
         FindSpaceView& findSpace = scannedFindSpace();
         QAbstractButton* entry = findSpace.treemapCard()->legendButtons().front();
         EXPECT_TRUE(tabTo(entry));
         QTest::keyClick(entry, Qt::Key_Space);
         settleLayouts();
         // The legend buttons are fetched again after Space, since in this case the press makes
         // them anew.
         return std::pair<QWidget*, QWidget*>{&findSpace, findSpace.treemapCard()->legendButtons().front()};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [page, made] = c.change();
    // The window is activated again before the Tab stops are listed, since the changes above may
    // have moved the activation.
    activate(scene_->window());
    const std::vector<QPointer<QWidget>> stops = tabStops(scene_->window());
    // QPointer compares with the raw pointer, so this holds only for the very widget the case
    // returned.
    EXPECT_TRUE(std::ranges::any_of(stops, [&](const QPointer<QWidget>& stop) { return stop == made; }))
        << stopName(*made);
    EXPECT_TRUE(inReadingOrder(stops, *page));
  }
}

}  // namespace
}  // namespace zephalt
