/*
 * Checks the folder drop zone. splitDrop sorts dropped paths into folders, kept in order and with
 * repeats, plus a note that counts everything else. DropZone hands folders on through its callback
 * after a drop or after the folder dialog, shows that note under its text, and takes a targeted
 * look while a drag of local files is over it. Drags are simulated by sending Qt drag events
 * straight to the zone, with file URLs in a QMimeData. The gallery tests save shots of each state
 * and of the dialog.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "GalleryShots.h"
#include "ModelTesting.h"
#include "Support/ScopedVariable.h"
#include "Support/TemporaryFolder.h"
#include "WidgetTesting.h"
#include "ZephaltUI/Analyze/DropZone.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

// One left-out item has its own wording; filesNote(3), say, reads "... Put the 3 files in a folder
// and drag that in."
const std::string oneFileNote = "Zephalt stores whole folders. Put the file in a folder and drag that in.";
std::string filesNote(int n) {
  return "Zephalt stores whole folders. Put the " + std::to_string(n) + " files in a folder and drag that in.";
}

/// Folders A and B, files f1 to f3, a link to A and a link to f1.
struct DropFixture {
  test::TemporaryFolder folder;
  fs::path a = folder / "A";
  fs::path b = folder / "B";
  fs::path f1 = folder / "f1.txt";
  fs::path f2 = folder / "f2.txt";
  fs::path f3 = folder / "f3.txt";
  fs::path linkToA = folder / "link-to-A";
  fs::path linkToFile = folder / "link-to-f1";

  // The links are made after their targets, so link-to-A really resolves to a folder and
  // link-to-f1 to a file.
  DropFixture() {
    fs::create_directories(a);
    fs::create_directories(b);
    for (const auto& file : {f1, f2, f3}) test::writeTextFile(file, "x");
    fs::create_directory_symlink(a, linkToA);
    fs::create_symlink(f1, linkToFile);
  }
};

/// What a view receives over a drop zone: folders handed on, each call's list.
struct Received {
  std::vector<std::vector<fs::path>> calls;
  // Each call of the returned callback adds its whole list, so tests can count the calls and look
  // at each list apart.
  DropZone::FoldersCallback callback() {
    return [this](const std::vector<fs::path>& folders) { calls.push_back(folders); };
  }
};

// Local paths become file URLs and the extra URLs follow them; each caller here takes the returned
// object into a unique_ptr.
QMimeData* mimeOf(const std::vector<fs::path>& paths, const std::vector<QUrl>& extra = {}) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const auto& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  for (const auto& url : extra) urls.push_back(url);
  mime->setUrls(urls);
  return mime;
}

bool dragEnter(DropZone& zone, const QMimeData& mime) {
  // The point 20,20 lies inside the zone; the result is whether the zone accepted the drag.
  QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&zone, &event);
  return event.isAccepted();
}

void dragLeave(DropZone& zone) {
  QDragLeaveEvent event;
  QApplication::sendEvent(&zone, &event);
}

bool drop(DropZone& zone, const QMimeData& mime) {
  // A drag enter is sent first, as in a real drag, before the drop whose acceptance is returned.
  dragEnter(zone, mime);
  QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&zone, &event);
  return event.isAccepted();
}

/// Waits for the targeted look's animation to settle.
void settleAnimation() { QTest::qWait(DropZone::animationMilliseconds + 100); }

TEST(SplitDrop, KeepsFoldersInOrderAndNotesTheRest) {
  DropFixture f;
  struct Case {
    const char* name;
    std::vector<fs::path> paths;
    std::vector<fs::path> folders;
    std::optional<std::string> note;
  };
  // Missing or empty paths count among the left-out items. A link counts as what it points to but
  // is kept as the link's own path, and a folder given twice is handed on twice.
  const std::vector<Case> cases = {
      {"nothing", {}, {}, std::nullopt},
      {"one file", {f.f1}, {}, oneFileNote},
      {"two folders and three files", {f.f1, f.b, f.f2, f.a, f.f3}, {f.b, f.a}, filesNote(3)},
      {"only folders", {f.a, f.b}, {f.a, f.b}, std::nullopt},
      {"link to a folder is a folder", {f.linkToA}, {f.linkToA}, std::nullopt},
      {"link to a file is a file", {f.linkToFile, f.a}, {f.a}, oneFileNote},
      {"missing and empty paths", {f.folder / "gone", fs::path()}, {}, filesNote(2)},
      {"the same folder twice", {f.a, f.a}, {f.a, f.a}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DropSplit split = splitDrop(c.paths);
    EXPECT_EQ(split.folders, c.folders);
    EXPECT_EQ(split.note, c.note);
  }
}

TEST(SplitDrop, CountsInPlainDigits) {
  // Here 1234 paths that do not exist are each counted as left out.
  std::vector<fs::path> missing(1234, fs::path("/nonexistent/zephalt-drop"));
  EXPECT_EQ(splitDrop(missing).note, filesNote(1234));  // never "1,234"
}

TEST(DropZone, DropsHandOnFoldersAndNoteTheRest) {
  DropFixture f;
  Received received;
  DropZone zone(false, received.callback());

  std::unique_ptr<QMimeData> oneFile(mimeOf({f.f1}));
  // A drop with no folder in it is refused and calls nothing, but it still sets the note.
  EXPECT_FALSE(drop(zone, *oneFile));
  EXPECT_TRUE(received.calls.empty());
  EXPECT_EQ(zone.note(), QString::fromStdString(oneFileNote));

  std::unique_ptr<QMimeData> mixed(mimeOf({f.f1, f.a, f.f2, f.b, f.f3}));
  EXPECT_TRUE(drop(zone, *mixed));
  ASSERT_EQ(received.calls.size(), 1u);
  EXPECT_EQ(received.calls[0], (std::vector<fs::path>{f.a, f.b}));
  EXPECT_EQ(zone.note(), QString::fromStdString(filesNote(3)));

  std::unique_ptr<QMimeData> folders(mimeOf({f.b}));
  EXPECT_TRUE(drop(zone, *folders));
  EXPECT_EQ(received.calls.back(), std::vector<fs::path>{f.b});
  // A drop of folders alone clears the note, and the zone is no longer targeted once the drop is
  // done.
  EXPECT_EQ(zone.note(), std::nullopt);
  EXPECT_FALSE(zone.isTargeted());

  // A web address among the items counts as left out.
  std::unique_ptr<QMimeData> withWeb(mimeOf({f.a}, {QUrl("https://example.com/folder")}));
  EXPECT_TRUE(drop(zone, *withWeb));
  EXPECT_EQ(zone.note(), QString::fromStdString(oneFileNote));
}

TEST(DropZone, NoteShowsUnderTheTextOnlyWhilePresent) {
  DropFixture f;
  auto* owned = new DropZone(false, nullptr);
  DropZone& zone = *owned;
  auto page = test::onPage(owned, 700);
  page->show();
  // The note is the BrandText drawn in the warning colour. accept returns false when no folder is
  // among the paths, and a folder alone hides the note again.
  auto noteText = [&]() -> BrandText* {
    for (auto* text : zone.findChildren<BrandText*>())
      if (text->color() == zpWarning) return text;
    return nullptr;
  };
  ASSERT_NE(noteText(), nullptr);
  EXPECT_FALSE(noteText()->isVisible());
  EXPECT_FALSE(zone.accept({f.f1, f.f2}));
  EXPECT_TRUE(noteText()->isVisible());
  EXPECT_EQ(noteText()->text().toStdString(), filesNote(2));
  EXPECT_TRUE(zone.accept({f.a}));
  EXPECT_FALSE(noteText()->isVisible());
}

TEST(DropZone, DragOfLocalFilesTargetsTheZone) {
  DropFixture f;
  auto* owned = new DropZone(true, nullptr);
  DropZone& zone = *owned;
  auto page = test::onPage(owned, 600);
  std::unique_ptr<QMimeData> web(mimeOf({}, {QUrl("https://example.com/")}));
  // A drag of web addresses only is refused and leaves the look unchanged, while a local folder
  // targets the zone until the drag leaves.
  EXPECT_FALSE(dragEnter(zone, *web));
  EXPECT_FALSE(zone.isTargeted());

  std::unique_ptr<QMimeData> local(mimeOf({f.a}));
  EXPECT_TRUE(dragEnter(zone, *local));
  EXPECT_TRUE(zone.isTargeted());
  dragLeave(zone);
  EXPECT_FALSE(zone.isTargeted());
}

TEST(DropZone, TargetedLookTurnsPrimaryAndBack) {
  DropFixture f;
  auto* owned = new DropZone(false, nullptr);
  DropZone& zone = *owned;
  auto page = test::onPage(owned, 640, 0);
  page->show();
  for (const Appearance appearance : test::bothAppearances) {
    SCOPED_TRACE(test::appearanceName(appearance));
    test::useAppearance(appearance);
    // Inside the frame, beside the centred content; the dashed top edge for the border.
    auto fillAt = [&] { return test::pixel(test::renderOver(zone, Qt::magenta), 8, zone.height() / 2); };
    auto topEdgeHas = [&](const QColor& color) {
      const QImage image = test::renderOver(zone, Qt::magenta);
      for (int x = 30; x < zone.width() - 30; ++x)
        if (test::colorNear(test::pixel(image, x, 0), color, 12)) return true;
      return false;
    };
    // Rendering over magenta keeps a pixel the zone leaves unpainted from passing for one of its
    // colours. The fill is read 8 pixels in at half height, and the top row is scanned from x 30
    // to 30 short of the right edge, with a tolerance of 12.
    EXPECT_TRUE(test::colorNear(fillAt(), zpSunken.resolved(appearance)));
    EXPECT_TRUE(topEdgeHas(zpBorder.resolved(appearance)));
    EXPECT_FALSE(topEdgeHas(zpPrimary.resolved(appearance)));

    std::unique_ptr<QMimeData> local(mimeOf({f.a}));
    dragEnter(zone, *local);
    // Each change of look animates, so colours are read only after settleAnimation.
    settleAnimation();
    EXPECT_TRUE(test::colorNear(fillAt(), zpPrimarySoft.resolved(appearance)));
    EXPECT_TRUE(topEdgeHas(zpPrimary.resolved(appearance)));
    // The line is dashed: its gaps show the fill.
    EXPECT_TRUE(topEdgeHas(zpPrimarySoft.resolved(appearance)));

    dragLeave(zone);
    settleAnimation();
    EXPECT_TRUE(test::colorNear(fillAt(), zpSunken.resolved(appearance)));
  }
  // Puts the light appearance back for the tests that follow.
  test::useAppearance(Appearance::light);
}

TEST(DropZone, CompactAndFullLayouts) {
  struct Case {
    bool compact;
    int spacing;
    qreal symbolSize;
    QFont titleFont;
    int vertical;
  };
  // Compact has spacing 6, a 22-point symbol, the heading font and 18 above and below; full has
  // 12, 34, the rounded 19-point demi-bold font and 44.
  for (const Case& c : {Case{true, 6, 22, ZPFont::heading(), 18},
                        Case{false, 12, 34, ZPFont::system(19, QFont::DemiBold, FontDesign::rounded), 44}}) {
    SCOPED_TRACE(c.compact ? "compact" : "full");
    DropZone zone(c.compact, nullptr);
    EXPECT_EQ(zone.layout()->spacing(), c.spacing);
    EXPECT_EQ(zone.layout()->contentsMargins().top(), c.vertical);
    EXPECT_EQ(zone.layout()->contentsMargins().bottom(), c.vertical);
    const auto symbols = zone.findChildren<SymbolView*>();
    ASSERT_EQ(symbols.size(), 1);
    EXPECT_DOUBLE_EQ(ZPFont::designSize(symbols[0]->font()), c.symbolSize);
    BrandText* title = nullptr;
    // The title is found by its text, since the zone holds more than one BrandText, the note among
    // them.
    for (auto* text : zone.findChildren<BrandText*>())
      if (text->text() == "Drag folders here to see what they cost to store") title = text;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font(), c.titleFont);
  }
}

/// The folder dialog the zone opened, once it is the active modal widget.
QFileDialog* openDialog() {
  QFileDialog* dialog = nullptr;
  // Polls until the active modal widget is a QFileDialog; returns null if none shows while
  // processEventsUntil waits.
  test::processEventsUntil([&] {
    dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog != nullptr;
  });
  return dialog;
}

QPushButton* dialogButton(QFileDialog& dialog, QDialogButtonBox::StandardButton which) {
  auto* box = dialog.findChild<QDialogButtonBox*>();
  return box ? box->button(which) : nullptr;
}

TEST(DropZone, ChooseFoldersOpensTheFolderDialog) {
  DropFixture f;
  Received received;
  auto* owned = new DropZone(false, received.callback());
  DropZone& zone = *owned;
  auto page = test::onPage(owned, 700);
  page->show();
  auto* link = zone.findChild<LinkButton*>();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), QString::fromUtf8("Choose folders\u2026"));

  // Accepted with two folders picked.
  QTest::mouseClick(link, Qt::LeftButton);
  QFileDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Check the price");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
  // Using Qt's own dialog rather than the platform's is what lets the test reach its line edit and
  // buttons as child widgets.
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
  for (auto* view : dialog->findChildren<QAbstractItemView*>())
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
  dialog->setDirectory(QString::fromStdString(f.folder.path().string()));
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  // Several quoted names in the file name field select several entries, here A and B in the folder
  // set just above.
  name->setText("\"A\" \"B\"");
  QPushButton* confirm = dialogButton(*dialog, QDialogButtonBox::Open);
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->text(), "Check the price");
  QTest::mouseClick(confirm, Qt::LeftButton);
  ASSERT_TRUE(test::processEventsUntil([&] { return !received.calls.empty(); }));
  // The callback receives both folders in the order they were typed.
  EXPECT_EQ(received.calls[0], (std::vector<fs::path>{f.a, f.b}));
  ASSERT_TRUE(test::processEventsUntil([] { return QApplication::activeModalWidget() == nullptr; }));

  // Cancelled: nothing handed on, the note left as it was.
  zone.accept({f.f1});
  QTest::mouseClick(link, Qt::LeftButton);
  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialogButton(*dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
  ASSERT_TRUE(test::processEventsUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  EXPECT_EQ(received.calls.size(), 1u);
  EXPECT_EQ(zone.note(), QString::fromStdString(oneFileNote));
}

TEST(DropZoneGallery, EveryState) {
  // Each state gets its own zone and page in its own block, so one page is gone before the next is
  // built. The targeted shot needs the page shown and the animation settled. The note shot accepts
  // one folder and two files, which gives a note for 2 files.
  DropFixture f;
  {
    auto* zone = new DropZone(false, nullptr);
    auto page = test::onPage(zone, 760);
    test::saveGalleryShots(*page, "dropzone-full");
  }
  {
    auto* zone = new DropZone(true, nullptr);
    auto page = test::onPage(zone, 760);
    test::saveGalleryShots(*page, "dropzone-compact");
  }
  {
    auto* zone = new DropZone(false, nullptr);
    auto page = test::onPage(zone, 760);
    page->show();
    std::unique_ptr<QMimeData> local(mimeOf({f.a}));
    dragEnter(*zone, *local);
    settleAnimation();
    test::saveGalleryShots(*page, "dropzone-targeted");
  }
  {
    auto* zone = new DropZone(true, nullptr);
    zone->accept({f.a, f.f1, f.f2});
    auto page = test::onPage(zone, 760);
    test::saveGalleryShots(*page, "dropzone-note");
  }
}

TEST(DropZoneGallery, TheFolderChooserInEitherAppearance) {
  DropFixture f;
  // HOME is set to the fixture folder for this test, and the list must show at least two rows
  // before any check or shot.
  test::ScopedVariable home("HOME", f.folder.path().string());
  auto* zone = new DropZone(false, nullptr);
  auto page = test::onPage(zone, 760);
  page->show();
  QTest::mouseClick(zone->findChild<LinkButton*>(), Qt::LeftButton);
  QFileDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  auto* list = dialog->findChild<QAbstractItemView*>("listView");
  ASSERT_NE(list, nullptr);
  // The dialog lists the folder's contents as a worker reads them.
  ASSERT_TRUE(test::processEventsUntil([&] { return list->model()->rowCount(list->rootIndex()) >= 2; }));
  // In each appearance, the dialog and every item view in it must take the window, base and text
  // colours of the resolved brand palette.
  for (const Appearance appearance : test::bothAppearances) {
    SCOPED_TRACE(test::appearanceName(appearance));
    test::useAppearance(appearance);
    QList<QWidget*> parts{dialog};
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) parts << view;
    for (const QWidget* part : parts) {
      EXPECT_EQ(part->palette().color(QPalette::Window), zpBackground.resolved(appearance));
      EXPECT_EQ(part->palette().color(QPalette::Base), zpSurface.resolved(appearance));
      EXPECT_EQ(part->palette().color(QPalette::Text), zpText.resolved(appearance));
    }
  }
  // Qt's own dialog sizes its icon buttons and the list's header a little under what they ask for.
  std::vector<test::LayoutAllowance> qtParts;
  for (const QWidget* part : dialog->findChildren<QToolButton*>()) qtParts.push_back({part, "Qt's icon button"});
  for (const QWidget* part : dialog->findChildren<QHeaderView*>()) qtParts.push_back({part, "Qt's list header"});
  test::saveWindowShots(*dialog, "dropzone-folder-chooser", qtParts);
  // Rejecting closes the dialog, and the wait lets it go before the next test starts.
  dialog->reject();
  ASSERT_TRUE(test::processEventsUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

}  // namespace
}  // namespace zephalt
