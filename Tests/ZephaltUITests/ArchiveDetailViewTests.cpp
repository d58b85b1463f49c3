/*
 * Tests the archive detail page over real files in a temporary folder. DetailFixture writes four
 * five-byte files, builds an archive record for them, and opens the page around a detail model it
 * hands to the view. The helpers then drive that page the way a user would: clicking rows and
 * buttons, typing searches, hovering, and opening the restore and removal sheets. Some tests hold
 * the removal worker at a gate so they can inspect the page mid-run. They then check the model's
 * picks, the lists the page shows, the sheets, the result badge and the files on disk.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "EventLoop.h"
#include "Gate.h"
#include "SectionPagesTesting.h"
#include "TestHome.h"
#include "WidgetTesting.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/PlainButton.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"
#include "ZephaltUI/Main/FileListModels.h"
#include "ZephaltUI/Main/RemoveSheet.h"
#include "ZephaltUI/Restore/RestoreModel.h"
#include "ZephaltUI/Restore/RestoreSheet.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::catalogFile;
using test::fileStamp;
using test::utc;

/// An archive of real files in a temporary folder: "Holiday" with "docs/a.txt", "docs/b.txt",
/// "docs/deep/c.txt" and "notes.txt" (5 bytes each, written at `fileStamp`).
struct DetailFixture {
  // The stub host supplies the temporary folder the files live in, the clock the model reads as
  // now, and the demo restore paths that one test sets before opening the page.
  test::StubHost host;
  fs::path root = host.folder / "Holiday";
  ArchiveRecord record;
  // Counts calls of the back callback that open() hands to the view; one click of the back button
  // must add exactly one.
  int backs = 0;
  // Holds the page opened last, so tests and model() can reach it after open() returns; a second
  // open() replaces it and destroys the earlier page.
  std::unique_ptr<ArchiveDetailView> view;

  DetailFixture() {
    std::vector<CatalogFile> files;
    // Each file gets "hello" on disk and a catalog entry of size 5 at fileStamp, so the removal
    // check sees them as uploaded; a test that wants a file to be refused rewrites it before
    // opening.
    for (const char* path : {"docs/a.txt", "docs/b.txt", "docs/deep/c.txt", "notes.txt"}) {
      test::writeFileAt(root / path, "hello");
      files.push_back(catalogFile(path, 5, fileStamp));
    }
    record = test::archiveOf(std::move(files), root.string());
    // Fixed creation and upload dates keep whatever the model derives from them independent of the
    // day the test runs.
    record.createdAt = utc(2024, 3, 1);
    for (auto& object : record.objects) object.uploadedAt = utc(2024, 3, 1);
  }

  /// The page over `record`, moving files with `trash` (the desktop's Trash when not given) and
  /// checking them with `check` (the files on disk when not given).
  ArchiveDetailView& open(ArchiveDetailModel::Trash trash = {}, ArchiveDetailModel::MakeCheck check = {}) {
    // Tests change fixture.record before calling open(); empty trash and check arguments leave the
    // model to its defaults, the desktop Trash and the files on disk.
    auto model = std::make_unique<ArchiveDetailModel>(record, PriceTable::usEast1(), host.clock, std::move(trash),
                                                      std::move(check));
    // The view takes the model; the back callback only counts, so the test can see that it fired.
    view = std::make_unique<ArchiveDetailView>(host, std::move(model), [this] { ++backs; });
    view->resize(900, 640);
    view->show();
    // Waiting for exposure makes later clicks, grabs and focus changes land on a shown window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return *view;
  }
  // Valid only after open(), since the model lives inside the view.
  ArchiveDetailModel& model() { return view->model(); }
};

/// Clicks "Remove from this computer…" and waits until the sheet it opens has its summary.
RemoveSheet* openCountedRemoveSheet(ArchiveDetailView& view) {
  // The click opens the sheet at once while its check runs on a worker; null means either that no
  // sheet opened or that the check never finished, so callers assert on the result.
  QTest::mouseClick(view.removeButton(), Qt::LeftButton);
  RemoveSheet* sheet = view.removeSheet();
  if (sheet == nullptr || !test::processEventsUntil([&] { return !sheet->isChecking(); })) return nullptr;
  return sheet;
}

/// The tags of the rows `view` shows at the top level, in order.
std::vector<std::string> topLevelTags(const QAbstractItemModel& model) {
  std::vector<std::string> tags;
  for (int row = 0; row < model.rowCount(); ++row)
    tags.push_back(model.index(row, 0).data(FileListRole::path).toString().toStdString());
  return tags;
}

/// Clicks the row of `index` in `view`, with `modifiers`.
void clickRow(QAbstractItemView& view, const QModelIndex& index, Qt::KeyboardModifiers modifiers = {}) {
  // Scrolling first makes the row's rectangle valid; an invalid one fails the assertion, which
  // only leaves this helper, so the caller goes on.
  view.scrollTo(index);
  const QRect rect = view.visualRect(index);
  ASSERT_TRUE(rect.isValid());
  QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, rect.center());
}

/// The tooltip a hover over `widget` shows (enabled or not).
QString hoverText(QWidget& widget) {
  // Hiding first keeps a tip left from an earlier hover from being read as this one's.
  QToolTip::hideText();
  // The help event is sent straight to the widget rather than made by moving the mouse, so
  // disabled buttons show their tips too.
  QHelpEvent event(QEvent::ToolTip, widget.rect().center(), widget.mapToGlobal(widget.rect().center()));
  QApplication::sendEvent(&widget, &event);
  // Empty when the widget shows no tooltip.
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST(ArchiveDetailView, BackReturnsToTheList) {
  DetailFixture fixture;
  auto& view = fixture.open();
  EXPECT_EQ(view.backButton()->text(), "Archives");
  QTest::mouseClick(view.backButton(), Qt::LeftButton);
  EXPECT_EQ(fixture.backs, 1);
}

TEST(ArchiveDetailView, TheTreeExpandsAndSearchShowsFlatMatches) {
  DetailFixture fixture;
  auto& view = fixture.open();
  EXPECT_FALSE(view.isShowingMatches());
  // Folders come before files at the top level.
  EXPECT_EQ(topLevelTags(*view.treeModel()), (std::vector<std::string>{"docs/", "notes.txt"}));
  const QModelIndex docs = view.treeModel()->index(0, 0);
  // The folder "deep/" comes before the files a.txt and b.txt, which makes three rows under docs/.
  EXPECT_EQ(view.treeModel()->rowCount(docs), 3);  // "deep/" first, then the files
  EXPECT_EQ(view.treeModel()->index(0, 0, docs).data(FileListRole::path).toString(), "docs/deep/");
  // A folder's size is the sum of what it holds: deep/ has only c.txt, so 5 bytes.
  EXPECT_EQ(view.treeModel()->index(0, 0, docs).data(FileListRole::size).toLongLong(), 5);
  // The tree shows the bare name; the matches list below shows the whole path.
  EXPECT_EQ(view.treeModel()->index(0, 0, docs).data(Qt::DisplayRole).toString(), "deep");

  // Case is ignored: "A.T" matches "docs/a.txt" and nothing else, since the other files give
  // "b.t", "c.t" and "s.t".
  QTest::keyClicks(view.searchField(), "A.T");
  EXPECT_EQ(fixture.model().search(), "A.T");
  EXPECT_TRUE(view.isShowingMatches());
  EXPECT_EQ(topLevelTags(*view.matchesModel()), (std::vector<std::string>{"docs/a.txt"}));
  EXPECT_EQ(view.matchesModel()->index(0, 0).data(Qt::DisplayRole).toString(), "docs/a.txt");

  // Blanks alone list every file, flat.
  view.searchField()->clear();
  // An empty field returns to the tree.
  EXPECT_FALSE(view.isShowingMatches());
  // Blanks alone still switch to the flat list, even though the model does not count them as a
  // search; all four files are listed.
  QTest::keyClicks(view.searchField(), "  ");
  EXPECT_TRUE(view.isShowingMatches());
  EXPECT_EQ(view.matchesModel()->rowCount(), 4);
}

TEST(ArchiveDetailView, CtrlClickPicksRowsInStepWithTheModel) {
  DetailFixture fixture;
  auto& view = fixture.open();
  QTreeView& tree = *view.treeView();
  // Row 1 is notes.txt, because docs/ sorts first.
  clickRow(tree, view.treeModel()->index(1, 0));
  EXPECT_EQ(fixture.model().selection(), (std::set<std::string>{"notes.txt"}));
  EXPECT_EQ(view.pickedHelp()->text(), "1 item picked");
  // A ctrl-click on a folder adds its path with the slash, for example "docs/".
  clickRow(tree, view.treeModel()->index(0, 0), Qt::ControlModifier);
  EXPECT_EQ(fixture.model().selection(), (std::set<std::string>{"docs/", "notes.txt"}));
  EXPECT_EQ(view.pickedHelp()->text(), "2 items picked");
  // A second ctrl-click on a picked row takes it back out.
  clickRow(tree, view.treeModel()->index(1, 0), Qt::ControlModifier);
  EXPECT_EQ(fixture.model().selection(), (std::set<std::string>{"docs/"}));

  // A set given to the model shows in the view, folders inside folders included.
  fixture.model().setSelection({"docs/deep/c.txt", "notes.txt"});
  const auto picked = tree.selectionModel()->selectedIndexes();
  std::set<std::string> shown;
  for (const QModelIndex& index : picked) shown.insert(index.data(FileListRole::path).toString().toStdString());
  EXPECT_EQ(shown, fixture.model().selection());

  // Among search results the picks of the tree stay; a pick in the results is added.
  QTest::keyClicks(view.searchField(), "b.txt");
  clickRow(*view.matchesView(), view.matchesModel()->index(0, 0), Qt::ControlModifier);
  // The picks made in the tree survive the switch to results, and the pick in the results is added
  // to them.
  EXPECT_EQ(fixture.model().selection(), (std::set<std::string>{"docs/b.txt", "docs/deep/c.txt", "notes.txt"}));
  fixture.model().setSelection({});
  // Clearing the picks on the model also clears the results view and brings back the prompt.
  EXPECT_EQ(view.pickedHelp()->text(), "Pick files or folders to get them back.");
  EXPECT_TRUE(view.matchesView()->selectionModel()->selectedIndexes().isEmpty());
}

TEST(ArchiveDetailView, TheActionsAndTheirHoverTexts) {
  const struct {
    const char* name;
    ArchiveStatus status;
    SourceKind kind;
    bool pick;
    bool restoreEnabled;
    const char* restoreHelp;
    bool removeEnabled;
    const char* removeHelp;
  } cases[] = {
      {"complete, nothing picked", ArchiveStatus::complete, SourceKind::regularFolder, false, false,
       "Pick files or folders in the list first", true, "Move files that are safely stored to the Trash"},
      {"complete, picked", ArchiveStatus::complete, SourceKind::regularFolder, true, true,
       "See the price for getting these back", true, "Move files that are safely stored to the Trash"},
      {"uploading, picked", ArchiveStatus::uploading, SourceKind::regularFolder, true, false,
       "See the price for getting these back", false,
       "You can remove files from this computer once the upload is finished and checked."},
      {"failed, picked", ArchiveStatus::failed, SourceKind::regularFolder, true, false,
       "See the price for getting these back", false,
       "You can remove files from this computer once the upload is finished and checked."},
      {"iCloud Drive, picked", ArchiveStatus::complete, SourceKind::iCloudDrive, true, true,
       "See the price for getting these back", false, nullptr},
  };
  for (const auto& c : cases) {
    DetailFixture fixture;
    fixture.record.status = c.status;
    fixture.record.sourceKind = c.kind;
    auto& view = fixture.open();
    // The pick is made after opening, so the view must follow the change to the model.
    if (c.pick) fixture.model().setSelection({"notes.txt"});
    EXPECT_EQ(view.restoreButton()->isEnabled(), c.restoreEnabled) << c.name;
    EXPECT_EQ(hoverText(*view.restoreButton()), c.restoreHelp) << c.name;
    EXPECT_EQ(view.removeButton()->isEnabled(), c.removeEnabled) << c.name;
    // Where the table gives no removal text, the hover must repeat the model's own reason, so the
    // page and the model cannot show different reasons.
    const std::string reason = fixture.model().removalUnavailableReason().value_or("");
    EXPECT_EQ(hoverText(*view.removeButton()).toStdString(), c.removeHelp ? c.removeHelp : reason) << c.name;
  }
}

TEST(ArchiveDetailView, GetFilesBackOpensTheRestoreSheetForThePickedPaths) {
  DetailFixture fixture;
  auto& view = fixture.open();
  fixture.model().setSelection({"docs/", "notes.txt"});
  QTest::mouseClick(view.restoreButton(), Qt::LeftButton);
  ASSERT_NE(view.restoring(), nullptr);
  ASSERT_NE(view.restoreSheet(), nullptr);
  EXPECT_TRUE(view.restoreSheet()->isVisible());
  // "docs/" expands to a.txt, b.txt and deep/c.txt; with notes.txt that makes 4 files.
  EXPECT_EQ(view.restoring()->selectedFiles().size(), 4u);
  // Closing the sheet drops its model.
  QTest::keyClick(view.restoreSheet(), Qt::Key_Escape);
  // Closing the sheet with Escape drops the restore model along with it.
  EXPECT_EQ(view.restoring(), nullptr);
}

TEST(ArchiveDetailView, EachSheetGivesTheFocusBackToItsButtonWithTheRingAfterAKeyOnly) {
  struct Case {
    const char* sheet;
    // A getter on the view picks which button opens the sheet; the two lambdas reach the sheet and
    // its cancel button, which differ in type for the two sheets.
    QPushButton* (ArchiveDetailView::*button)() const;
    QDialog* (*sheetOf)(const ArchiveDetailView&);
    QPushButton* (*cancelOf)(const ArchiveDetailView&);
  };
  const Case cases[] = {
      {"restore", &ArchiveDetailView::restoreButton, [](const ArchiveDetailView& v) { return v.restoreSheet(); },
       [](const ArchiveDetailView& v) { return static_cast<RestoreSheet*>(v.restoreSheet())->cancelButton(); }},
      {"removal", &ArchiveDetailView::removeButton,
       [](const ArchiveDetailView& v) -> QDialog* { return v.removeSheet(); },
       [](const ArchiveDetailView& v) { return v.removeSheet()->cancelButton(); }},
  };
  for (const Case& c : cases) {
    for (const bool byKey : {true, false}) {
      SCOPED_TRACE(std::string(c.sheet) + (byKey ? ", Escape" : ", Cancel clicked"));
      DetailFixture fixture;
      auto& view = fixture.open();
      fixture.model().setSelection({"notes.txt"});
      // The window must be active for focus to land on the button.
      QApplication::setActiveWindow(&view);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
      QPushButton* opener = (view.*c.button)();
      // Tab focus and Space make the opening count as a keyboard action.
      opener->setFocus(Qt::TabFocusReason);
      QTest::keyClick(opener, Qt::Key_Space);
      QDialog* sheet = c.sheetOf(view);
      ASSERT_NE(sheet, nullptr);
      QApplication::setActiveWindow(sheet);
      QPushButton* cancel = c.cancelOf(view);
      // Presses Cancel only once the button takes input.
      ASSERT_TRUE(test::processEventsUntil([&] { return cancel->isEnabled(); }));
      if (byKey) {
        QTest::keyClick(sheet, Qt::Key_Escape);
      } else {
        QTest::mouseClick(cancel, Qt::LeftButton);
      }
      // The sheet is gone as soon as the key or click returns.
      ASSERT_EQ(c.sheetOf(view), nullptr);
      QApplication::setActiveWindow(&view);  // as the window manager does
      EXPECT_TRUE(opener->hasFocus());
      // The focus ring returns only after Escape; after a mouse click the button gets focus
      // without the ring.
      EXPECT_EQ(FocusRing::isShown(opener), byKey);
    }
  }
}

TEST(ArchiveDetailView, DemoRestorePathsAreTakenOnShowWithoutTheButtonsChecks) {
  DetailFixture fixture;
  // An uploading archive keeps the restore button disabled, which shows that the demo paths bypass
  // it.
  fixture.record.status = ArchiveStatus::uploading;  // the button would stay disabled
  fixture.host.setDemoRestorePaths(std::set<std::string>{"docs/a.txt"});
  auto& view = fixture.open();
  // The demo paths are taken, and cleared from the host, when the page is shown.
  EXPECT_FALSE(fixture.host.demoRestorePaths().has_value());
  EXPECT_EQ(fixture.model().selection(), (std::set<std::string>{"docs/a.txt"}));
  ASSERT_NE(view.restoring(), nullptr);
  EXPECT_EQ(view.restoring()->selectedFiles().size(), 1u);
}

TEST(ArchiveDetailView, RemovalMovesRealFilesIntoTheTrashAndSaysHowMany) {
  DetailFixture fixture;
  // The Trash of the test program's data folder, on the same file system as the archived folder.
  test::DesktopTrash trash;
  // Seven bytes no longer match the catalog's five, so only three files (3 × 5 = 15 bytes) are
  // removable.
  test::writeFileAt(fixture.root / "notes.txt", "changed");  // no longer as uploaded
  auto& view = fixture.open();
  RemoveSheet* sheet = openCountedRemoveSheet(view);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->count(), 3);
  EXPECT_EQ(sheet->summaryText(), "3 files, 15 bytes");
  EXPECT_EQ(sheet->width(), RemoveSheet::sheetWidth);
  // Escape cancels and keeps everything.
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_TRUE(view.resultBadge()->isHidden());
  EXPECT_TRUE(fs::exists(fixture.root / "docs/a.txt"));

  ASSERT_NE(openCountedRemoveSheet(view), nullptr);
  QTest::mouseClick(view.removeSheet()->moveButton(), Qt::LeftButton);
  // The sheet closes itself once the worker reports back.
  ASSERT_TRUE(test::processEventsUntil([&] { return view.removeSheet() == nullptr; }));
  EXPECT_FALSE(view.resultBadge()->isHidden());
  EXPECT_EQ(view.resultBadge()->text(), "Moved 3 files to the Trash");
  for (const char* path : {"docs/a.txt", "docs/b.txt", "docs/deep/c.txt"}) {
    EXPECT_FALSE(fs::exists(fixture.root / path)) << path;
    // The Trash keeps each file under its bare name.
    EXPECT_TRUE(fs::exists(trash.files() / fs::path(path).filename())) << path;
  }
  EXPECT_TRUE(fs::exists(fixture.root / "notes.txt"));

  // Nothing left: "Nothing to remove" with only "Close", which keeps the badge.
  ASSERT_NE(openCountedRemoveSheet(view), nullptr);
  EXPECT_EQ(view.removeSheet()->count(), 0);
  EXPECT_EQ(view.removeSheet()->moveButton(), nullptr);
  EXPECT_EQ(view.removeSheet()->cancelButton()->text(), "Close");
  // Closing a sheet that had nothing to move leaves the earlier result badge alone.
  QTest::mouseClick(view.removeSheet()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(view.resultBadge()->text(), "Moved 3 files to the Trash");
}

TEST(ArchiveDetailView, OneMovedFileIsSingular) {
  DetailFixture fixture;
  // Keeps only the first entry, docs/a.txt, so the badge uses the singular.
  fixture.record.files.resize(1);  // "docs/a.txt" only
  test::DesktopTrash trash;
  auto& view = fixture.open();
  ASSERT_NE(openCountedRemoveSheet(view), nullptr);
  QTest::mouseClick(view.removeSheet()->moveButton(), Qt::LeftButton);
  ASSERT_TRUE(test::processEventsUntil([&] { return view.removeSheet() == nullptr; }));
  EXPECT_EQ(view.resultBadge()->text(), "Moved 1 file to the Trash");
}

TEST(ArchiveDetailView, TheRemovalSheetWaitsBusyWhileTheFilesMove) {
  DetailFixture fixture;
  auto gate = std::make_shared<test::Gate>();
  // Opens the gate when the test ends, so a failed assertion cannot leave the worker stuck in a
  // move.
  test::OpenAtEnd openAtEnd{gate};
  // Each move first passes the gate, so the first one stops there until the test opens it.
  auto& view = fixture.open([gate](const fs::path& file) {
    gate->pass();
    fs::remove(file);
  });
  RemoveSheet* sheet = openCountedRemoveSheet(view);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->busySpinner()->isHidden());
  EXPECT_TRUE(sheet->busyText()->isHidden());
  // Showing the spinner and busy text must not change the sheet's height.
  const int restingHeight = sheet->height();
  QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
  // The first move waits at the gate: the sheet shows that it is working and takes no answer.
  ASSERT_TRUE(test::processEventsUntil([&] { return gate->arrivals() == 1; }));
  EXPECT_FALSE(sheet->cancelButton()->isEnabled());
  EXPECT_FALSE(sheet->moveButton()->isEnabled());
  EXPECT_TRUE(sheet->busySpinner()->isVisible());
  EXPECT_TRUE(sheet->busySpinner()->isTurning());
  EXPECT_TRUE(sheet->busyText()->isVisible());
  EXPECT_EQ(sheet->busyText()->text(), "Moving files to the Trash…");
  EXPECT_EQ(sheet->height(), restingHeight);
  // While the files move, both Escape and a direct close are ignored, and the sheet stays as the
  // page's sheet.
  QTest::keyClick(sheet, Qt::Key_Escape);
  sheet->close();
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(view.removeSheet(), sheet);
  EXPECT_TRUE(view.resultBadge()->isHidden());

  gate->open();
  ASSERT_TRUE(test::processEventsUntil([&] { return view.removeSheet() == nullptr; }));
  // notes.txt is unchanged in this test, so all four files move.
  EXPECT_EQ(view.resultBadge()->text(), "Moved 4 files to the Trash");
  EXPECT_FALSE(fs::exists(fixture.root / "docs/a.txt"));
}

/// The page whose removal sheet's check of the first file waits at `gate`; `asked` counts the
/// files the check was asked about.
struct HeldCheckFixture : DetailFixture {
  // Shared with the check that heldCheck builds, which passes it on a worker thread.
  std::shared_ptr<test::Gate> gate = std::make_shared<test::Gate>();
  // Declared after gate, which it is built from; members are built in the order they are declared.
  test::OpenAtEnd openAtEnd{gate};
  // Atomic and shared, because the check counts on its worker while the test reads the count on
  // the GUI thread.
  std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);

  /// Opens the page and its removal sheet, and waits until the check holds at the gate; null when
  /// no sheet opened or the check never arrived.
  RemoveSheet* openSheet() {
    // Uses the default trash but a check that stops at the gate on the first file it is asked
    // about.
    auto& page = open({}, test::heldCheck(gate, asked));
    QTest::mouseClick(page.removeButton(), Qt::LeftButton);
    RemoveSheet* sheet = page.removeSheet();
    // Null when no sheet opened or the check never reached the gate.
    if (sheet == nullptr || !test::processEventsUntil([&] { return gate->arrivals() == 1; })) return nullptr;
    return sheet;
  }
};

TEST(ArchiveDetailView, TheRemovalSheetOpensAtOnceAndChecksTheFilesOnAWorker) {
  HeldCheckFixture fixture;
  RemoveSheet* sheet = fixture.openSheet();
  ASSERT_NE(sheet, nullptr);
  // The check of the first file waits at the gate: the sheet is up and answering meanwhile.
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_TRUE(sheet->isChecking());
  EXPECT_EQ(sheet->count(), std::nullopt);
  EXPECT_TRUE(sheet->busySpinner()->isTurning());
  EXPECT_TRUE(sheet->busyText()->isVisible());
  EXPECT_EQ(sheet->busyText()->text(), "Checking files…");
  ASSERT_NE(sheet->moveButton(), nullptr);
  EXPECT_TRUE(sheet->moveButton()->isVisible());
  EXPECT_FALSE(sheet->moveButton()->isEnabled());
  // A click on the disabled move button must not start a removal.
  QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
  EXPECT_FALSE(fixture.model().isRemoving());
  EXPECT_EQ(sheet->cancelButton()->text(), "Cancel");
  // Cancel stays enabled during the check, so the user can leave at any time.
  EXPECT_TRUE(sheet->cancelButton()->isEnabled());

  fixture.gate->open();
  ASSERT_TRUE(test::processEventsUntil([&] { return !sheet->isChecking(); }));
  EXPECT_EQ(sheet->count(), 4);
  // Four files of five bytes each: 20 bytes.
  EXPECT_EQ(sheet->summaryText(), "4 files, 20 bytes");
  EXPECT_TRUE(sheet->busySpinner()->isHidden());
  EXPECT_TRUE(sheet->busyText()->isHidden());
  EXPECT_TRUE(sheet->moveButton()->isEnabled());
  // The check was asked about every file once.
  EXPECT_EQ(*fixture.asked, 4);
}

TEST(ArchiveDetailView, CancellingTheRemovalSheetStopsTheCheckBeforeItsNextFile) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    HeldCheckFixture fixture;
    RemoveSheet* sheet = fixture.openSheet();
    ASSERT_NE(sheet, nullptr);
    if (escape)
      QTest::keyClick(sheet, Qt::Key_Escape);
    else
      QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // The sheet goes at once, and the model stops counting itself as checking, while the worker
    // still waits in the first file.
    EXPECT_EQ(fixture.view->removeSheet(), nullptr);
    EXPECT_FALSE(fixture.model().isCheckingRemovable());
    // The file in hand is checked; the stop ends the check before the next.
    fixture.gate->open();
    // Waits for the worker to wind down, then lets any answer it queued reach the model.
    ASSERT_TRUE(waitForAllWorkers(std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    // The file in hand is still checked, but the stop ends the check before the second file.
    EXPECT_EQ(*fixture.asked, 1);
    // The stopped check's answer is dropped, so no summary is ever set.
    EXPECT_EQ(fixture.model().removableSummary(), std::nullopt);
    EXPECT_TRUE(fixture.view->resultBadge()->isHidden());
    EXPECT_TRUE(fs::exists(fixture.root / "docs/a.txt"));
  }
}

TEST(ArchiveDetailView, ClickingAPhotoRowKeepsThePicksAndMarksNothing) {
  DetailFixture fixture;
  for (int i = 0; i < 3; ++i)
    fixture.record.amazonPhotos.push_back(AmazonPhotosFile{"IMG_" + std::to_string(i) + ".jpg", 100, {}, "x"});
  auto& view = fixture.open();
  QTreeView& tree = *view.treeView();
  const auto& model = *view.treeModel();
  // Row 1 is notes.txt; the photos section follows the files.
  clickRow(tree, model.index(1, 0));  // "notes.txt"
  ASSERT_EQ(fixture.model().selection(), (std::set<std::string>{"notes.txt"}));
  ASSERT_TRUE(view.restoreButton()->isEnabled());

  // The photos come after their header row, so header + 1 and header + 3 are the first and third
  // photos.
  const int header = model.photosHeaderRow();
  for (const int row : {header + 1, header + 3}) {
    SCOPED_TRACE(row);
    // Plain, ctrl and shift clicks alike must leave the picks and the restore button as they were.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier),
                                                  Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
      clickRow(tree, model.index(row, 0), modifiers);
      EXPECT_EQ(fixture.model().selection(), (std::set<std::string>{"notes.txt"}));
      EXPECT_TRUE(view.restoreButton()->isEnabled());
      EXPECT_EQ(view.pickedHelp()->text().toStdString(), "1 item picked");
    }
    for (const int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown}) {  // keys do not reach them either
      QTest::keyClick(&tree, Qt::Key(key));
      EXPECT_EQ(fixture.model().selection(), (std::set<std::string>{"notes.txt"}));
      // The current row stays on notes.txt, so no key moves onto a photo row.
      EXPECT_EQ(tree.currentIndex(), model.index(1, 0));
    }
    // The clicked row is drawn as every other unpicked row: on the page, no box.
    QCoreApplication::processEvents();
    const QImage shown = view.grab().toImage();
    // The grabbed image may be scaled for the screen, so logical coordinates are multiplied by the
    // ratio.
    const qreal ratio = shown.devicePixelRatio();
    const QRect rect = tree.visualRect(model.index(row, 0)).translated(tree.viewport()->mapTo(&view, QPoint()));
    // Points near the left edge and in the middle of the row, just below its top, must match the
    // page background within 2, so no box is drawn.
    for (const int x : {rect.left() + 2, rect.left() + rect.width() / 2})
      EXPECT_TRUE(
          test::colorNear(test::pixel(shown, int(x * ratio), int((rect.top() + 2) * ratio)), zpBackground.current(), 2))
          << "at " << x;
  }
}

TEST(ArchiveDetailView, PhotosOnlyHasNoActionsAndListsAtMost200Photos) {
  DetailFixture fixture;
  fixture.record.files.clear();
  fixture.record.objects.clear();
  for (int i = 0; i < 250; ++i)
    fixture.record.amazonPhotos.push_back(AmazonPhotosFile{"IMG_" + std::to_string(i) + ".jpg", 100, {}, "x"});
  auto& view = fixture.open();
  // With no files there is nothing to restore or remove, so the page makes no buttons and no help.
  EXPECT_EQ(view.restoreButton(), nullptr);
  EXPECT_EQ(view.removeButton(), nullptr);
  EXPECT_EQ(view.pickedHelp(), nullptr);
  const auto& tree = *view.treeModel();
  EXPECT_EQ(tree.photosHeaderRow(), 0);
  // One header row and 200 of the 250 photos.
  EXPECT_EQ(tree.rowCount(), 201);
  EXPECT_EQ(static_cast<FileListRow>(tree.index(1, 0).data(FileListRole::kind).toInt()), FileListRow::photo);
  EXPECT_FALSE(tree.flags(tree.index(1, 0)) & Qt::ItemIsSelectable);
  // The header row is drawn by a widget placed in its cell.
  EXPECT_NE(view.treeView()->indexWidget(tree.index(0, 0)), nullptr);
  clickRow(*view.treeView(), tree.index(2, 0));
  EXPECT_TRUE(fixture.model().selection().empty());
  // A search hides the section.
  QTest::keyClicks(view.searchField(), "IMG");
  EXPECT_TRUE(view.isShowingMatches());
  EXPECT_EQ(view.matchesModel()->rowCount(), 0);
}

TEST(ArchiveDetailView, TheCurrentRowShowsKeyboardFocusAtThreeToOneOnThePageAndOnAPickedRow) {
  DetailFixture fixture;
  auto& view = fixture.open();
  QApplication::setActiveWindow(&view);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QTreeView* tree = view.treeView();
  // A key press first makes the focus ring show for keyboard focus.
  QTest::keyClick(&view, Qt::Key_Shift);  // a focus shows from the keyboard after a key
  tree->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(FocusRing::isShown(tree));
  // Giving the tree keyboard focus makes the first row current.
  const QModelIndex current = tree->currentIndex();  // the keyboard's focus makes the first row current
  ASSERT_TRUE(current.isValid());
  for (const bool picked : {false, true}) {
    fixture.model().setSelection(picked
                                     ? std::set<std::string>{current.data(FileListRole::path).toString().toStdString()}
                                     : std::set<std::string>{});
    for (const Appearance appearance : test::bothAppearances) {
      SCOPED_TRACE(std::string(picked ? "picked, " : "") + test::appearanceName(appearance));
      test::useAppearance(appearance);
      const QImage image = test::renderOver(view, zpBackground.resolved(appearance));
      const QRect row = tree->visualRect(current).translated(tree->viewport()->mapTo(&view, QPoint()));
      // The focus line runs along the inside of the row's edge; the row's ground lies just within.
      const QColor line = test::pixel(image, row.left() + 1, row.center().y());
      const QColor ground = test::pixel(image, row.left() + 4, row.center().y());
      EXPECT_TRUE(test::colorNear(line, zpPrimary.resolved(appearance), 2));
      // The line must stand out from that ground at 3:1 or more.
      EXPECT_GE(test::contrastRatio(line, ground), 3.0);
    }
  }
  // Returns to the light appearance so the tests after this one do not run in whichever appearance
  // the loop ended on.
  test::useAppearance(Appearance::light);
}

TEST(ArchiveDetailView, AListTakesTheFocusOnlyWhileARowOfItCanBeCurrent) {
  {
    SCOPED_TRACE("photos only");
    DetailFixture fixture;
    fixture.record.files.clear();
    fixture.record.objects.clear();
    fixture.record.amazonPhotos.push_back(AmazonPhotosFile{"IMG_1.jpg", 100, {}, "x"});
    auto& view = fixture.open();
    // A list of photos alone has no row that can be current, so it takes no focus.
    EXPECT_EQ(view.treeView()->focusPolicy(), Qt::NoFocus);
  }
  DetailFixture fixture;
  auto& view = fixture.open();
  EXPECT_EQ(view.treeView()->focusPolicy(), Qt::StrongFocus);
  // A search that matches nothing leaves the results list without focus; one with a match lets it
  // take focus.
  for (const auto& [search, policy] :
       {std::pair{"nothing like it", Qt::NoFocus}, std::pair{"a.txt", Qt::StrongFocus}}) {
    view.searchField()->setText(search);
    EXPECT_EQ(view.matchesView()->focusPolicy(), policy) << search;
  }
}

}  // namespace
}  // namespace zephalt
