// The Find-space screen on the offscreen platform, driven by clicks and keys: the header through
// the phases, the pickers and drive boxes, the access card, the treemap card over the demo scan,
// the list card and its row controls, the not-scanned card and the Move-to-Trash sheet.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "FindSpaceTesting.h"
#include "Support/ScopedVariable.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/FindSpace/FindSpaceCards.h"
#include "ZephaltUI/FindSpace/FindSpaceDemo.h"
#include "ZephaltUI/FindSpace/FindSpacePageState.h"
#include "ZephaltUI/FindSpace/FindSpaceView.h"
#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"
#include "ZephaltUI/FindSpace/RowButton.h"
#include "ZephaltUI/FindSpace/SuggestionListCard.h"
#include "ZephaltUI/FindSpace/TreemapCard.h"
#include "ZephaltUI/FindSpace/TreemapView.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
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

class FindSpaceViewTest : public test::FindSpaceTest {
 protected:
  FindSpaceViewTest() : homeVariable_("HOME", home.string()) {}

  std::unique_ptr<FindSpaceView> makeView() {
    auto view = std::make_unique<FindSpaceView>(model(), [this] { ++settingsOpened; });
    view->resize(900, 1600);
    view->show();
    settle();
    return view;
  }

  /// Runs the demo scan on a demo model.
  void showDemo() {
    makeModel(FindSpaceDemo::environment(clock));
    scanAndWait();
  }

  /// Shows `folders` under the home as the saved scan, read when the screen is shown.
  void saveScan(const std::vector<test::FlatFolder>& folders) {
    writeFileAtomically(savedScanFile(), encodeDiskScan(test::flatScan(home.string(), clock, folders)));
  }

  /// Clicks the map's tile for folder `folder`: an inner tile in its middle, an outer one in its
  /// label strip (its middle holds its inner level).
  static void clickFolderTile(TreemapView& map, std::int64_t folder) {
    const auto levels = map.levels();
    for (const bool inner : {true, false})
      for (const auto& tile : inner ? levels.inner : levels.outer)
        if (tile.folderIndex() == folder) {
          const QPoint point(static_cast<int>(tile.rect.x + tile.rect.width / 2),
                             static_cast<int>(tile.rect.y + (inner ? tile.rect.height / 2 : 10)));
          QTest::mouseClick(&map, Qt::LeftButton, {}, point);
          return;
        }
    ADD_FAILURE() << "no tile for folder " << folder;
  }
  /// Clicks the first tile of the map's outer level that satisfies `match`.
  template <class Match>
  static void clickTile(TreemapView& map, Match match) {
    for (const auto& tile : map.levels().outer)
      if (match(tile)) {
        const QPoint centre(static_cast<int>(tile.rect.x + tile.rect.width / 2),
                            static_cast<int>(tile.rect.y + tile.rect.height / 2));
        QTest::mouseClick(&map, Qt::LeftButton, {}, centre);
        return;
      }
    ADD_FAILURE() << "no such tile";
  }
  static QStringList linkTitles(const TreemapCard& card) {
    QStringList titles;
    for (auto* link : card.breadcrumbLinks()) titles << link->text();
    return titles;
  }
  static QStringList legendTitles(const TreemapCard& card) {
    QStringList titles;
    for (auto* button : card.legendButtons()) titles << button->text();
    return titles;
  }

  int settingsOpened = 0;

 private:
  test::ScopedVariable homeVariable_;
};

// MARK: Header

TEST_F(FindSpaceViewTest, TheHeaderFollowsThePhaseAndTheResult) {
  makeModel();
  auto view = makeView();
  ASSERT_TRUE(view->scanButton());
  EXPECT_EQ(view->scanButton()->text(), "Scan my computer");
  EXPECT_FALSE(view->cancelButton());
  EXPECT_EQ(view->progressText(), "Not scanned yet");
  EXPECT_FALSE(view->isProgressSpinning());
  EXPECT_FALSE(view->treemapCard());
  EXPECT_FALSE(view->listCard());
  EXPECT_FALSE(view->accessCard());
  EXPECT_TRUE(view->failureText().isEmpty());
  EXPECT_TRUE(view->noteText().isEmpty());

  scripted.disk->hold();
  scripted.disk->setReports({{1234, 5'600'000'000, "/x"}});
  scripted.disk->setResult(test::flatScan(home.string(), clock - std::chrono::minutes(5), {{"Old", 5 * gb, stale}}));
  QTest::mouseClick(view->scanButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return view->progressText() == "Looked at 1,234 files, 5.6 GB so far"; }));
  EXPECT_FALSE(view->scanButton());
  ASSERT_TRUE(view->cancelButton());
  EXPECT_TRUE(view->isProgressSpinning());
  scripted.disk->release();
  ASSERT_TRUE(processEventsUntil([&] { return std::holds_alternative<Model::Ready>(model().phase()); }));
  settle();
  ASSERT_TRUE(view->scanButton());
  EXPECT_EQ(view->scanButton()->text(), "Scan again");
  EXPECT_EQ(view->progressText(), "Scanned 5 minutes ago");
  EXPECT_TRUE(view->treemapCard());
  EXPECT_TRUE(view->listCard());
  EXPECT_FALSE(view->notScannedCard());  // the scan left nothing out

  // A later scan keeps the earlier result's cards; Cancel stops it.
  scripted.disk->hold();
  QTest::mouseClick(view->scanButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return view->cancelButton() != nullptr; }));
  EXPECT_TRUE(view->treemapCard());
  EXPECT_TRUE(view->listCard());
  QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return view->scanButton() != nullptr; }));
  EXPECT_EQ(view->scanButton()->text(), "Scan again");
  scripted.disk->release();
}

TEST_F(FindSpaceViewTest, AFailedScanShowsItsTextAndTheNoteBelowIt) {
  makeModel();
  auto view = makeView();
  view->pageState().setNote("Moved 2 files to the Trash.");
  scripted.disk->setError(std::make_exception_ptr(std::runtime_error("disk gone")));
  QTest::mouseClick(view->scanButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !view->failureText().isEmpty(); }));
  EXPECT_EQ(view->failureText(), qtText(Model::scanFailedMessage));
  EXPECT_EQ(view->noteText(), "Moved 2 files to the Trash.");
  EXPECT_EQ(view->scanButton()->text(), "Scan my computer");
}

TEST_F(FindSpaceViewTest, ASavedScanIsLoadedWhenShownAndItsRowsRefreshedOnce) {
  saveScan({{"Old", 5 * gb, stale}});
  fs::create_directories(home / "Old");
  makeModel();
  int refreshes = 0;
  QObject::connect(&model(), &Model::rowStatesChanged, [&] { ++refreshes; });
  auto view = makeView();
  ASSERT_TRUE(processEventsUntil([&] {
    return model().result() && !model().rowStates().empty() &&
           !std::holds_alternative<Model::Checking>(model().rowStates().begin()->second);
  }));
  EXPECT_EQ(view->scanButton()->text(), "Scan again");
  EXPECT_TRUE(view->progressText().startsWith("Scanned "));
  ASSERT_TRUE(view->listCard());
  ASSERT_EQ(view->listCard()->rowButtons().size(), 1u);
  EXPECT_EQ(view->listCard()->rowButtons()[0]->button()->text(), "Back up");
  EXPECT_EQ(refreshes, 2);  // checking, then the verdict: one refresh
}

TEST_F(FindSpaceViewTest, PickersWriteTheChoicesAndShowAStoredValueOutsideThem) {
  auto settings = store().settings();
  settings.staleAfterMonths = 18;
  store().setSettings(settings);
  makeModel();
  auto view = makeView();
  QComboBox* stalePicker = view->stalePicker();
  QStringList entries;
  for (int i = 0; i < stalePicker->count(); ++i) entries << stalePicker->itemText(i);
  EXPECT_EQ(entries, (QStringList{"6 months", "12 months", "24 months", "36 months", "18 months"}));
  EXPECT_EQ(stalePicker->currentText(), "18 months");
  QComboBox* minimumPicker = view->minimumPicker();
  entries.clear();
  for (int i = 0; i < minimumPicker->count(); ++i) entries << minimumPicker->itemText(i);
  EXPECT_EQ(entries, (QStringList{"100 MB", "500 MB", "1 GB", "5 GB"}));

  stalePicker->setFocus();
  QTest::keyClick(stalePicker, Qt::Key_Up);  // to "36 months": the extra entry goes once not chosen
  EXPECT_EQ(model().staleAfterMonths(), 36);
  EXPECT_EQ(store().settings().staleAfterMonths, 36);
  EXPECT_EQ(stalePicker->count(), 4);
  minimumPicker->setFocus();
  ASSERT_EQ(minimumPicker->currentText(), "500 MB");
  QTest::keyClick(minimumPicker, Qt::Key_Down);
  EXPECT_EQ(minimumPicker->currentText(), "1 GB");
  EXPECT_EQ(model().minimumBytes(), Model::minimumChoices[2]);
  EXPECT_EQ(store().settings().minimumSuggestionBytes, Model::minimumChoices[2]);
}

TEST_F(FindSpaceViewTest, DriveBoxesAppendAndRemoveTheirPaths) {
  *scripted.drives = {"/media/ana/Backup", "/media/ana/Travel"};
  makeModel();
  auto settings = store().settings();
  settings.findSpaceDrives = {"/media/ana/Gone", "/media/ana/Travel", "/media/ana/Travel"};
  store().setSettings(settings);
  makeModel();
  auto view = makeView();
  auto boxes = view->driveBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->text(), "Backup");
  EXPECT_FALSE(boxes[0]->isChecked());
  EXPECT_TRUE(boxes[1]->isChecked());

  QTest::mouseClick(boxes[0], Qt::LeftButton);
  EXPECT_EQ(model().tickedDrives(), (std::vector<std::string>{"/media/ana/Gone", "/media/ana/Travel",
                                                              "/media/ana/Travel", "/media/ana/Backup"}));
  QTest::mouseClick(boxes[1], Qt::LeftButton);
  EXPECT_EQ(model().tickedDrives(), (std::vector<std::string>{"/media/ana/Gone", "/media/ana/Backup"}));
  QTest::mouseClick(boxes[0], Qt::LeftButton);
  EXPECT_EQ(model().tickedDrives(), (std::vector<std::string>{"/media/ana/Gone"}));
  EXPECT_EQ(store().settings().findSpaceDrives, model().tickedDrives());

  // Drives are asked again when the screen is shown again.
  scripted.drives->clear();
  view->hide();
  view->show();
  settle();
  EXPECT_TRUE(view->driveBoxes().empty());
}

// MARK: Full Disk Access card

TEST_F(FindSpaceViewTest, TheAccessCardGuidesUntilAccessIsOnOrTheUserScansWithoutIt) {
  *scripted.fullDiskAccess = false;
  makeModel();
  scripted.disk->hold();
  auto view = makeView();
  QTest::mouseClick(view->scanButton(), Qt::LeftButton);
  FullDiskAccessCard* card = view->accessCard();
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->showsError());
  EXPECT_EQ(scripted.disk->started(), 0);

  QTest::mouseClick(card->openSettingsButton(), Qt::LeftButton);
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_TRUE(model().askingForFullDiskAccess());
  EXPECT_FALSE(card->showsError());

  QTest::mouseClick(card->turnedOnButton(), Qt::LeftButton);  // still off
  EXPECT_TRUE(card->showsError());
  EXPECT_EQ(view->accessCard(), card);
  QTest::mouseClick(card->turnedOnButton(), Qt::LeftButton);  // asked twice: still the same
  EXPECT_TRUE(card->showsError());

  QTest::mouseClick(card->withoutButton(), Qt::LeftButton);
  EXPECT_FALSE(view->accessCard());
  EXPECT_FALSE(card->showsError());
  ASSERT_TRUE(processEventsUntil([&] { return scripted.disk->started() == 1; }));
  EXPECT_TRUE(view->cancelButton());
  scripted.disk->release();
}

TEST_F(FindSpaceViewTest, TurningAccessOnRemovesTheCardAndScans) {
  *scripted.fullDiskAccess = false;
  makeModel();
  auto view = makeView();
  QTest::mouseClick(view->scanButton(), Qt::LeftButton);
  QTest::mouseClick(view->accessCard()->turnedOnButton(), Qt::LeftButton);
  ASSERT_TRUE(view->accessCard()->showsError());
  *scripted.fullDiskAccess = true;
  QTest::mouseClick(view->accessCard()->turnedOnButton(), Qt::LeftButton);
  EXPECT_FALSE(view->accessCard());
  ASSERT_TRUE(processEventsUntil([&] { return scripted.disk->started() == 1; }));
}

// MARK: Treemap card

TEST_F(FindSpaceViewTest, TheTreemapZoomsByTilesAndBreadcrumb) {
  showDemo();
  auto view = makeView();
  TreemapCard* card = view->treemapCard();
  ASSERT_TRUE(card);
  TreemapView& map = *card->map();
  EXPECT_EQ(map.folder(), std::nullopt);  // two roots side by side
  EXPECT_EQ(linkTitles(*card), QStringList{"Everything"});
  EXPECT_FALSE(card->panel());
  EXPECT_EQ(card->notes(),
            QStringList{"Last-opened dates aren't available for Travel Disk, so Zephalt uses last-changed dates."});

  clickFolderTile(map, 13);  // the drive's root tile
  EXPECT_EQ(view->pageState().zoom(), 13);
  EXPECT_EQ(map.folder(), 13);
  EXPECT_EQ(linkTitles(*card), (QStringList{"Everything", "Travel Disk"}));
  ASSERT_TRUE(card->panel());

  QTest::mouseClick(card->breadcrumbLinks()[0], Qt::LeftButton);
  EXPECT_EQ(view->pageState().zoom(), std::nullopt);
  EXPECT_FALSE(card->panel());

  // A folder of the inner level zooms straight in, two levels down.
  clickFolderTile(map, 0);
  ASSERT_EQ(view->pageState().zoom(), 0);
  clickFolderTile(map, 2);  // 2019 Trip, inside Movies
  EXPECT_EQ(view->pageState().zoom(), 2);
  EXPECT_EQ(linkTitles(*card), (QStringList{"Everything", "demo", "Movies", "2019 Trip"}));
  QTest::mouseClick(card->breadcrumbLinks()[2], Qt::LeftButton);
  EXPECT_EQ(view->pageState().zoom(), 1);

  // Files and packages do nothing ("Smaller items" is no folder tile either: see zoomTarget).
  clickFolderTile(map, 3);  // iMovie Library, a package
  EXPECT_EQ(view->pageState().zoom(), 1);
  view->pageState().setZoom(2);
  clickTile(map, [](const TreemapTile& tile) { return std::holds_alternative<TreemapTile::File>(tile.content); });
  EXPECT_EQ(view->pageState().zoom(), 2);
}

TEST_F(FindSpaceViewTest, TheLegendTogglesTheHighlightAndEndsWithTheFrostKey) {
  showDemo();
  auto view = makeView();
  TreemapCard* card = view->treemapCard();
  ASSERT_TRUE(card);
  const QStringList all = legendTitles(*card);
  ASSERT_FALSE(all.isEmpty());
  EXPECT_TRUE(all[0].startsWith("Videos "));  // the largest kind of both roots
  EXPECT_EQ(card->frostKey(), "Frosted: not opened in 12 months");

  QTest::mouseClick(card->legendButtons()[0], Qt::LeftButton);
  EXPECT_EQ(view->pageState().highlight(), FileKind::videos);
  EXPECT_EQ(card->map()->highlight(), FileKind::videos);
  QTest::mouseClick(card->legendButtons()[1], Qt::LeftButton);
  const auto second = view->pageState().highlight();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, FileKind::videos);
  QTest::mouseClick(card->legendButtons()[1], Qt::LeftButton);
  EXPECT_EQ(view->pageState().highlight(), std::nullopt);

  // A highlight survives zooming into a folder without that kind; the frost key follows the period.
  view->pageState().setHighlight(FileKind::music);
  view->pageState().setZoom(8);  // Wedding RAW: photos only
  EXPECT_EQ(legendTitles(*card).size(), 1);
  EXPECT_EQ(card->map()->highlight(), FileKind::music);
  model().setStaleAfterMonths(24);
  EXPECT_EQ(card->frostKey(), "Frosted: not opened in 24 months");
}

TEST_F(FindSpaceViewTest, ThePanelShowsTheFolderItsSuggestionsAndReveals) {
  showDemo();
  auto view = makeView();
  TreemapCard* card = view->treemapCard();
  ASSERT_TRUE(card);
  // Downloads/Old Projects is itself a suggestion.
  view->pageState().setZoom(5);
  ASSERT_TRUE(card->panel());
  EXPECT_EQ(card->panelTexts().value(0), "Old Projects");
  EXPECT_TRUE(card->panelTexts().value(1).contains(" \u00B7 Not opened in 2 years"));
  ASSERT_TRUE(card->panelRowButton());
  QTest::mouseClick(card->revealButton(), Qt::LeftButton);
  EXPECT_EQ(revealed, std::vector<fs::path>{"/Users/demo/Downloads/Old Projects"});

  // 2019 Trip lies inside Movies; Documents is kept in sync by iCloud and never suggested.
  view->pageState().setZoom(10);
  EXPECT_TRUE(card->panelTexts().contains("Kept in sync by iCloud"));
  EXPECT_FALSE(card->panelRowButton());

  // A zoom the current result lacks is cleared.
  view->pageState().setZoom(99);
  EXPECT_EQ(view->pageState().zoom(), std::nullopt);
  EXPECT_FALSE(card->panel());
  EXPECT_EQ(card->map()->folder(), std::nullopt);
  EXPECT_EQ(linkTitles(*card), QStringList{"Everything"});
}

// MARK: List and rows

TEST_F(FindSpaceViewTest, TheListCardSummarisesAndRowsShowTheirLines) {
  saveScan({{"Old", 5 * gb, stale}, {"Photos", 7 * gb, stale, 3 * gb}, {"Synced", 2 * gb, stale, 0, true}});
  auto settings = store().settings();
  settings.amazonPathwayOn = true;
  store().setSettings(settings);
  makeModel();
  auto view = makeView();
  ASSERT_TRUE(processEventsUntil([&] { return view->listCard() != nullptr; }));
  SuggestionListCard* list = view->listCard();
  EXPECT_TRUE(list->summary().startsWith("Moving all 2 folders would free about "));
  EXPECT_EQ(list->iCloudLine(),
            "2 GB in iCloud folders isn't listed: removing it here would remove it from iCloud too.");
  ASSERT_EQ(list->rows().size(), 2u);
  const auto texts = [](QWidget* row) {
    QStringList lines;
    for (auto* text : row->findChildren<BrandText*>()) lines << text->text();
    for (auto* text : row->findChildren<MiddleElidedText*>()) lines << text->text();
    return lines;
  };
  const QStringList old = texts(list->rows()[0]);  // frees 5 GB, more than the photos folder's 4
  EXPECT_TRUE(old.contains("Old"));
  EXPECT_TRUE(old.contains("~"));
  EXPECT_TRUE(old.contains("Not opened in 9 years"));
  EXPECT_EQ(old.filter("folder, frees about").size(), 0);  // frees what it holds: two lines only
  const QStringList photos = texts(list->rows()[1]);
  EXPECT_TRUE(photos.contains("Photos"));
  EXPECT_TRUE(photos.contains("7 GB folder, frees about 4 GB (photos stay for Amazon Photos)"));

  model().setStaleAfterMonths(36);
  model().setMinimumBytes(100 * gb);
  settle();
  EXPECT_TRUE(list->rows().empty());
  EXPECT_EQ(list->summary(), "No folder big enough to list has gone unopened for 36 months.");
}

TEST(FindSpaceRowButton, TitlesByRowState) {
  struct Case {
    Model::RowState state;
    const char* title;
  };
  const Case cases[] = {
      {Model::BackUpNewFiles{1}, "Back up 1 new file"},
      {Model::BackUpNewFiles{1234}, "Back up 1,234 new files"},
      {Model::Free{12 * gb}, "Free 12 GB"},
      {Model::Checking{}, ""},
      {Model::BackUp{}, "Back up"},
      {Model::Uploading{}, ""},
      {Model::ExportFirst{}, "Export first"},
      {Model::DriveNotConnected{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rowButtonTitle(c.state), c.title);
}

TEST_F(FindSpaceViewTest, RowControlsFollowTheRowStates) {
  std::vector<test::FlatFolder> folders;
  for (int i = 0; i < 52; ++i) folders.push_back({"Folder " + std::to_string(100 + i), (200 - i) * gb, stale});
  folders.push_back({"Photos Library.photoslibrary", 170 * gb + gb / 2, stale, 0, false, true});  // 31st
  saveScan(folders);
  for (int i = 0; i < 52; ++i) fs::create_directories(home / ("Folder " + std::to_string(100 + i)));
  uploading = {(home / "Folder 101").string()};
  scripted.missing->insert((home / "Folder 102").string());
  scripted.disk->hold();
  makeModel();
  auto view = makeView();
  ASSERT_TRUE(processEventsUntil([&] { return view->listCard() && view->listCard()->rowButtons().size() == 53; }));
  const auto& buttons = view->listCard()->rowButtons();
  // The 51st row and later are not checked: "Back up" at once.
  EXPECT_EQ(buttons[51]->button()->text(), "Back up");
  EXPECT_EQ(buttons[52]->button()->text(), "Back up");
  ASSERT_TRUE(processEventsUntil(
      [&] { return std::none_of(buttons.begin(), buttons.end(), [](RowButton* b) { return b->isSpinning(); }); }));
  EXPECT_EQ(buttons[0]->button()->text(), "Back up");
  EXPECT_EQ(buttons[1]->badgeText(), "Uploading\u2026");
  EXPECT_FALSE(buttons[1]->button());
  EXPECT_EQ(buttons[2]->badgeText(), "Drive not connected");
  EXPECT_EQ(buttons[30]->button()->text(), "Export first");  // 150 GB sorts in among the folders

  QTest::mouseClick(buttons[0]->button(), Qt::LeftButton);
  QTest::mouseClick(buttons[30]->button(), Qt::LeftButton);
  EXPECT_EQ(analyzed, (std::vector<fs::path>{home / "Folder 100", home / "Photos Library.photoslibrary"}));
  scripted.disk->release();
}

// MARK: Not-scanned card

TEST_F(FindSpaceViewTest, TheNotScannedCardListsWhatTheScanLeftOut) {
  showDemo();
  auto view = makeView();
  NotScannedCard* card = view->notScannedCard();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title(), "Not scanned (1)");
  EXPECT_FALSE(card->disclosure()->isExpanded());
  QTest::mouseClick(card->disclosure()->header(), Qt::LeftButton);
  EXPECT_TRUE(card->disclosure()->isExpanded());
  // The demo home is not this process's home, so the path stays whole.
  EXPECT_EQ(card->lines(), QStringList{"/Users/demo/Library/Mail: No permission"});

  auto scan = test::flatScan(home.string(), clock, {{"Old", 5 * gb, stale}});
  scan.notScanned = {{(home / "Mail").string(), "No permission"}};
  scripted.disk->setResult(scan);
  view.reset();  // before its model goes
  makeModel();
  auto second = makeView();
  scanAndWait();
  settle();
  ASSERT_TRUE(second->notScannedCard());
  EXPECT_FALSE(second->notScannedCard()->disclosure()->isExpanded());
  EXPECT_EQ(second->notScannedCard()->lines(), QStringList{"~/Mail: No permission"});

  // A new result makes the card anew, closed.
  second->notScannedCard()->disclosure()->setExpanded(true);
  scan.notScanned.push_back({"/media/x", "Gone"});
  scripted.disk->setResult(scan);
  scanAndWait();
  settle();
  ASSERT_TRUE(second->notScannedCard());
  EXPECT_EQ(second->notScannedCard()->title(), "Not scanned (2)");
  EXPECT_FALSE(second->notScannedCard()->disclosure()->isExpanded());
}

// MARK: Sheet

TEST(FindSpaceTrashAmount, OnlyAFreeStateCounts) {
  const std::map<std::string, Model::RowState> states{
      {"/a", Model::Free{7}}, {"/b", Model::BackUpNewFiles{2}}, {"/c", Model::Checking{}}};
  EXPECT_EQ(trashAmount(states, "/a"), 7);
  EXPECT_EQ(trashAmount(states, "/b"), 0);
  EXPECT_EQ(trashAmount(states, "/c"), 0);
  EXPECT_EQ(trashAmount(states, "/d"), 0);
}

TEST_F(FindSpaceViewTest, TheSheetNamesTheAmountAndTheAmazonLine) {
  makeModel();
  SpaceSuggestion suggestion;
  suggestion.path = (home / "Old Projects").string();
  for (const bool amazon : {false, true}) {
    auto settings = store().settings();
    settings.amazonPathwayOn = amazon;
    store().setSettings(settings);
    int cancelled = 0, moved = 0;
    MoveToTrashSheet sheet(
        model(), suggestion, [&] { ++cancelled; }, [&] { ++moved; });
    sheet.show();
    EXPECT_EQ(sheet.width(), MoveToTrashSheet::sheetWidth);
    EXPECT_EQ(sheet.showsAmazonLine(), amazon);
    EXPECT_TRUE(sheet.question().startsWith("About Zero KB from \"Old Projects\" is stored"));  // no state yet
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(moved, 1);
  }
}

}  // namespace
}  // namespace zephalt
