/*
 * Tests for UploadRowView, the widget that shows one QueuedUpload from an UploadQueue as a name, a
 * file line, a status badge, a progress bar and Pause, Remove and Resume buttons. RowFixture
 * writes real folders of scanned files, saves the records built by upload() to a LocalStore, and
 * load() builds an UploadQueue over fake services with a fixed clock. Each test builds rows from a
 * record and that queue, then drives the queue by clicks, key presses or direct calls. It pumps
 * events until the row catches up, and reads the row back through its accessors and the small
 * helpers below. Tests that open the remove alert put the row on a shown page first, and close the
 * alert before returning.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "GalleryShots.h"
#include "ModelTesting.h"
#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "WidgetTesting.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/ProgressBar.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Upload/UploadRowView.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using State = QueuedUpload::State;

// Used as the failed state's message and as the badge text expected for it, so the badge must show
// the queue's failure text word for word.
const std::string failure = "The upload of \"Failed\" stopped. Try again later.";

/// A queue loaded from a saved list (nothing runs until a test resumes an item), over the fake
/// service with uploads slow enough to watch.
struct RowFixture {
  // Declared first so it exists before the members that take paths under it, and is destroyed
  // after them.
  test::TemporaryFolder temp;
  std::unique_ptr<LocalStore> store = std::make_unique<LocalStore>(temp / "store");
  // Uploads sent to this fake follow the delay set on it, which lets tests watch a row mid-upload.
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  std::shared_ptr<FakeAmazonPhotosHelper> amazon =
      std::make_shared<FakeAmazonPhotosHelper>(temp / "Amazon Photos", true, true);
  // Stays empty until load(), so upload() can build records before any queue exists.
  std::unique_ptr<UploadQueue> queue;

  // With 60 seconds per upload, anything a test resumes is still running when the test ends. Tests
  // that need visible progress lower the delay.
  RowFixture() { fake->setUploadDelay(60s); }
  // The queue was built over *store and both services, so it is released here while they still
  // exist.
  ~RowFixture() { queue.reset(); }

  /// A record named `name` for a folder of its own with `files` of 1,500 bytes each and
  /// `photos` of 2,000 bytes each.
  QueuedUpload upload(const std::string& name, State state, double progress = 0, int files = 3, int photos = 0) {
    const fs::path root = temp / "folders" / name;
    fs::create_directories(root);
    QueuedUpload item{
        .archiveID = "id-" + name, .name = name, .rootPath = root.string(), .createdAt = test::utc(2026, 3, 1)};
    for (int i = 0; i < files; ++i)
      item.files.push_back(
          test::writeScannedFile(root, "file" + std::to_string(i), std::string(1500, 'x'), test::utc(2025, 1, 1)));
    for (int i = 0; i < photos; ++i)
      item.photosToCopy.push_back(test::writeScannedFile(root, "photo" + std::to_string(i) + ".jpg",
                                                         std::string(2000, 'p'), test::utc(2025, 1, 1)));
    // The plan covers only `files`; photos are listed for copying and never bundled.
    item.plan = planArchive(item.files, PlanMode::smartBundling, 1'073'741'824, 1'073'741'824, 65'535);
    // State is taken from the argument as given; upload() starts nothing, so a record stays in
    // this state until the queue acts on it.
    item.state = std::move(state);
    item.progress = progress;
    return item;
  }

  // Replaces the stored list and builds a fresh queue that reads it. The clock always returns the
  // same instant, so time-based text stays stable. The returned reference is valid until the next
  // load() or the fixture's end.
  UploadQueue& load(std::vector<QueuedUpload> items) {
    store->setUploadQueue(std::move(items));
    queue = std::make_unique<UploadQueue>(*store, fake, amazon, PriceTable::usEast1(),
                                          [] { return test::utc(2026, 3, 14, 10); });
    return *queue;
  }

  // Returns a pointer into queue->items(), or null when no record has `id`. It reads the queue's
  // list at the moment of the call, not the row's copy.
  const QueuedUpload* find(const std::string& id) const {
    for (const QueuedUpload& item : queue->items())
      if (item.archiveID == id) return &item;
    return nullptr;
  }
};

/// The titles of the row's buttons that are not hidden, left to right.
std::vector<std::string> buttonsOf(const UploadRowView& row) {
  std::vector<std::string> titles;
  for (QPushButton* button : {row.pauseButton(), row.removeButton(), row.resumeButton()})
    if (!button->isHidden()) titles.push_back(button->text().toStdString());
  return titles;
}

// The colour of the first BrandText inside the badge, which is where the badge draws its text.
BrandColor badgeColor(const UploadRowView& row) { return row.statusBadge()->findChild<BrandText*>()->color(); }

// Polls until the active modal widget is a QMessageBox. Returns null if processEventsUntil gives
// up first, which the callers assert against.
QMessageBox* openAlert() {
  QMessageBox* alert = nullptr;
  test::processEventsUntil([&] {
    alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return alert != nullptr;
  });
  return alert;
}

// Matches by visible title only; null when no button has it.
QAbstractButton* alertButton(QMessageBox& alert, const QString& title) {
  for (QAbstractButton* button : alert.buttons())
    if (button->text() == title) return button;
  return nullptr;
}

// One queue holds all six records, and each row is built from its own record against that queue.
// The bar flag separates paused at 0.4 (shown) from paused at 0 (hidden), while uploading at 0
// still shows it. The badge text must equal the queue's statusText for the same record.
TEST(UploadRowView, EachStateShowsItsControlsBarAndBadge) {
  RowFixture f;
  struct Case {
    QueuedUpload item;
    std::vector<std::string> buttons;
    bool bar;
    BrandColor color;
  };
  const std::vector<Case> cases = {
      {f.upload("Waiting", State::waiting()), {"Pause"}, false, zpTextSecondary},
      {f.upload("Uploading", State::uploading(), 0), {"Pause"}, true, zpPrimary},
      {f.upload("Paused", State::paused(), 0.4), {"Remove", "Resume"}, true, zpWarning},
      {f.upload("Paused early", State::paused()), {"Remove", "Resume"}, false, zpWarning},
      {f.upload("Drive", State::driveDisconnected()), {"Remove"}, false, zpWarning},
      {f.upload("Failed", State::failed(failure)), {"Remove", "Resume"}, false, zpDanger},
  };
  std::vector<QueuedUpload> items;
  for (const Case& c : cases) items.push_back(c.item);
  UploadQueue& queue = f.load(items);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.name);
    UploadRowView row(c.item, queue);
    EXPECT_EQ(buttonsOf(row), c.buttons);
    EXPECT_EQ(!row.progressBar()->isHidden(), c.bar);
    EXPECT_DOUBLE_EQ(row.progressBar()->value(), c.item.progress);
    EXPECT_EQ(row.statusBadge()->text().toStdString(), queue.statusText(c.item));
    EXPECT_EQ(badgeColor(row), c.color);
  }
  // The last case is the failed one, so its badge must carry `failure` itself.
  UploadRowView failed(cases.back().item, queue);
  EXPECT_EQ(failed.statusBadge()->text().toStdString(), failure);
}

// The count adds files and photos, and the size adds their bytes. One file reads "1 file"; 2 files
// and 3 photos read "5 files" and 9,000 bytes.
TEST(UploadRowView, FileLineCountsFilesAndPhotos) {
  RowFixture f;
  UploadQueue& queue = f.load({});
  UploadRowView one(f.upload("One", State::waiting(), 0, 1), queue);
  EXPECT_EQ(one.fileLine().toStdString(), "1 file, " + Format::bytes(1500));
  UploadRowView mixed(f.upload("Mixed", State::waiting(), 0, 2, 3), queue);
  EXPECT_EQ(mixed.fileLine().toStdString(), "5 files, " + Format::bytes(2 * 1500 + 3 * 2000));
}

// Each case starts a new row from the same uploading record at 0.25 and passes a copy with one
// field changed to setItem. The check covers what is drawn, and the shared checks after it cover
// the row's stored item.
TEST(UploadRowView, ANewerCopyChangesWhatChangedInIt) {
  RowFixture f;
  UploadQueue& queue = f.load({});
  // A record with 2 files and 1 photo, used as the source of replacement files, photos and plan.
  const QueuedUpload item = f.upload("Trip", State::uploading(), 0.25);
  const QueuedUpload other = f.upload("Other", State::waiting(), 0, 2, 1);
  struct Case {
    const char* what;
    std::function<void(QueuedUpload&)> change;
    std::function<void(const UploadRowView&, const QueuedUpload&)> check;
  };
  const Case cases[] = {
      {"progress", [](QueuedUpload& next) { next.progress = 0.5; },
       [&](const UploadRowView& row, const QueuedUpload& next) {
         EXPECT_DOUBLE_EQ(row.progressBar()->value(), 0.5);
         EXPECT_EQ(row.statusBadge()->text().toStdString(), queue.statusText(next));
         // Progress 0.5 appears in the badge as 50 percent.
         EXPECT_EQ(row.statusBadge()->text().toStdString(), "Uploading 50%");
       }},
      {"state", [](QueuedUpload& next) { next.state = State::paused(); },
       [&](const UploadRowView& row, const QueuedUpload&) {
         EXPECT_EQ(buttonsOf(row), (std::vector<std::string>{"Remove", "Resume"}));
         EXPECT_EQ(row.statusBadge()->text().toStdString(), "Paused");
         EXPECT_EQ(badgeColor(row), zpWarning);
       }},
      {"name", [](QueuedUpload& next) { next.name = "Trip 2026"; },
       [&](const UploadRowView& row, const QueuedUpload&) {
         EXPECT_EQ(row.findChild<TapeLabel*>()->text().toStdString(), "Trip 2026");
       }},
      {"files and photos",
       [&](QueuedUpload& next) {
         next.files = other.files;
         next.photosToCopy = other.photosToCopy;
       },
       [&](const UploadRowView& row, const QueuedUpload&) {
         // Taking the other record's 2 files and 1 photo gives 3 entries and 3,000 + 2,000 = 5,000
         // bytes.
         EXPECT_EQ(row.fileLine().toStdString(), "3 files, " + Format::bytes(2 * 1500 + 2000));
         const auto labels = row.findChildren<BrandText*>();
         // The accessor alone could change without the label; this checks that some BrandText
         // actually shows the new line.
         EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](BrandText* label) {
           return label->text() == row.fileLine();
         })) << "the line shown";
       }},
      {"plan", [&](QueuedUpload& next) { next.plan = other.plan; },
       [&](const UploadRowView& row, const QueuedUpload&) { EXPECT_EQ(row.item().plan, other.plan); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UploadRowView row(item, queue);
    QueuedUpload next = item;
    c.change(next);
    row.setItem(next);
    c.check(row, next);
    EXPECT_EQ(row.item().name, next.name);
    EXPECT_EQ(row.item().state, next.state);
    EXPECT_EQ(row.item().progress, next.progress);
    EXPECT_EQ(row.item().files, next.files);
  }
}

// An 800 ms delay keeps the resumed upload running long enough to see progress pass 0.25 and to
// pause it before it ends.
TEST(UploadRowView, PauseAndResumeFollowTheQueueInPlace) {
  RowFixture f;
  f.fake->setUploadDelay(800ms);
  const QueuedUpload paused = f.upload("Trip", State::paused());
  UploadQueue& queue = f.load({paused});
  UploadRowView row(paused, queue);
  QPushButton* resume = row.resumeButton();

  QTest::mouseClick(resume, Qt::LeftButton);
  // The row is never given a new item by hand; it must pick up the queue's change itself.
  ASSERT_TRUE(test::processEventsUntil([&] { return row.item().state == State::uploading(); }));
  EXPECT_EQ(buttonsOf(row), std::vector<std::string>{"Pause"});
  EXPECT_FALSE(row.progressBar()->isHidden());
  EXPECT_EQ(badgeColor(row), zpPrimary);
  // Progress reaches the same bar.
  ProgressBar* bar = row.progressBar();
  ASSERT_TRUE(test::processEventsUntil([&] { return bar->value() >= 0.25; }));
  // The same bar widget is updated in place rather than replaced.
  EXPECT_EQ(row.progressBar(), bar);
  EXPECT_EQ(row.statusBadge()->text().toStdString(), queue.statusText(row.item()));

  QTest::mouseClick(row.pauseButton(), Qt::LeftButton);
  // Pausing reaches the queue at once, with no events pumped.
  EXPECT_EQ(f.find(paused.archiveID)->state, State::paused());
  EXPECT_EQ(buttonsOf(row), (std::vector<std::string>{"Remove", "Resume"}));
  // The Resume button that comes back is the original widget, not a new one.
  EXPECT_EQ(row.resumeButton(), resume);
  // Stays visible because progress is above 0, unlike a record paused before any progress.
  EXPECT_FALSE(row.progressBar()->isHidden());  // some progress was made
}

// After each Space the pressed button hides, so focus must move to the button that replaces it in
// the same row.
TEST(UploadRowView, PauseAndResumeByKeyboardKeepTheFocusOnTheRow) {
  // The next row is paused part way, so a focus that slipped on to its Remove button would open
  // the alert for the wrong upload at the second Space.
  RowFixture f;
  const QueuedUpload waiting = f.upload("Trip", State::waiting());
  const QueuedUpload next = f.upload("Half", State::paused(), 0.4);
  UploadQueue& queue = f.load({waiting, next});
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* row = new UploadRowView(waiting, queue);
  layout->addWidget(row);
  layout->addWidget(new UploadRowView(next, queue));
  auto page = test::onPage(column, 640);
  page->show();
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));

  // Starts with keyboard focus on Pause, as if tabbed to.
  row->pauseButton()->setFocus(Qt::TabFocusReason);
  const struct {
    const char* step;
    std::vector<std::string> buttons;
    QPushButton* focused;
  } steps[] = {
      {"Space on Pause", {"Remove", "Resume"}, row->resumeButton()},
      {"Space on Resume", {"Pause"}, row->pauseButton()},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    // To whatever has the focus, as a key press goes.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
    QTest::qWait(20);
    EXPECT_EQ(buttonsOf(*row), step.buttons);
    EXPECT_EQ(QApplication::focusWidget(), step.focused);
    // No modal means Space never landed on a Remove button.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  // The neighbouring row's record was never touched.
  EXPECT_EQ(f.find(next.archiveID)->state, State::paused());
}

// The pause comes from the queue, not from this row, so the row must not take focus for its new
// buttons.
TEST(UploadRowView, AStateChangeLeavesAFocusElsewhereAlone) {
  RowFixture f;
  const QueuedUpload waiting = f.upload("Trip", State::waiting());
  UploadQueue& queue = f.load({waiting});
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* row = new UploadRowView(waiting, queue);
  auto* elsewhere = new QPushButton("Elsewhere");
  layout->addWidget(elsewhere);
  layout->addWidget(row);
  auto page = test::onPage(column, 640);
  page->show();
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  elsewhere->setFocus(Qt::TabFocusReason);
  queue.pause(waiting.archiveID);
  // Waits until the row shows the paused controls before checking focus.
  ASSERT_TRUE(test::processEventsUntil([&] { return row->pauseButton()->isHidden(); }));
  EXPECT_EQ(QApplication::focusWidget(), elsewhere);
}

// A drive-disconnected record has no removal warning, so Remove acts at once without an alert.
TEST(UploadRowView, RemoveWithoutWarningCancelsAtOnce) {
  RowFixture f;
  const QueuedUpload drive = f.upload("Drive", State::driveDisconnected());
  UploadQueue& queue = f.load({drive});
  ASSERT_FALSE(queue.removalWarning(drive));
  UploadRowView row(drive, queue);
  QTest::mouseClick(row.removeButton(), Qt::LeftButton);
  EXPECT_EQ(row.removeAlert(), nullptr);
  ASSERT_TRUE(test::processEventsUntil([&] { return queue.items().empty(); }));
}

// A paused record with progress 0.4 has a warning, so Remove opens an alert first. The three
// rounds check keep, Escape and remove in turn against one row.
TEST(UploadRowView, RemoveWithWarningAsksFirst) {
  RowFixture f;
  const QueuedUpload paused = f.upload("Half", State::paused(), 0.4);
  UploadQueue& queue = f.load({paused});
  const std::optional<std::string> warning = queue.removalWarning(paused);
  ASSERT_TRUE(warning);
  // Allocated with new and given to the page, so the alert has a shown window to open over.
  auto* owned = new UploadRowView(paused, queue);
  UploadRowView& row = *owned;
  auto page = test::onPage(owned, 640);
  page->show();

  // "Keep uploading" leaves the item as it was.
  QTest::mouseClick(row.removeButton(), Qt::LeftButton);
  QMessageBox* alert = openAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->text(), "Remove this upload?");
  EXPECT_EQ(alert->informativeText().toStdString(), *warning);
  // While the alert is open, confirmRemove reports the warning, and after it closes it reports
  // nullopt.
  EXPECT_EQ(row.confirmRemove(), QString::fromStdString(*warning));
  QAbstractButton* keep = alertButton(*alert, "Keep uploading");
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(alert->buttonRole(keep), QMessageBox::RejectRole);
  QTest::mouseClick(keep, Qt::LeftButton);
  // The extra short wait lets any late removal show up before the queue is checked.
  ASSERT_TRUE(test::processEventsUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  QTest::qWait(20);
  EXPECT_EQ(row.confirmRemove(), std::nullopt);
  ASSERT_EQ(queue.items().size(), 1u);
  // The record compares equal to the one loaded, so keeping it changed nothing.
  EXPECT_EQ(queue.items()[0], paused);

  // Escape counts as keeping it.
  QTest::mouseClick(row.removeButton(), Qt::LeftButton);
  alert = openAlert();
  ASSERT_NE(alert, nullptr);
  QTest::keyClick(alert, Qt::Key_Escape);
  ASSERT_TRUE(test::processEventsUntil([] { return QApplication::activeModalWidget() == nullptr; }));
  QTest::qWait(20);
  EXPECT_EQ(queue.items().size(), 1u);

  // "Remove" removes it.
  QTest::mouseClick(row.removeButton(), Qt::LeftButton);
  alert = openAlert();
  ASSERT_NE(alert, nullptr);
  QAbstractButton* remove = alertButton(*alert, "Remove");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(alert->buttonRole(remove), QMessageBox::DestructiveRole);
  QTest::mouseClick(remove, Qt::LeftButton);
  ASSERT_TRUE(test::processEventsUntil([&] { return queue.items().empty(); }));
  EXPECT_EQ(row.confirmRemove(), std::nullopt);
}

// The name carries markup, and the warning must contain it. Every non-empty label must be plain
// text, and exactly one label shows the warning.
TEST(UploadRowView, TheRemoveAlertShowsTheFolderNameAsPlainText) {
  // Rich text would make a bold word and a link of this name, and take the link's target for
  // a place to open.
  RowFixture f;
  QueuedUpload paused = f.upload("Tom", State::paused(), 0.4);
  paused.name = "Tom & <b>Jerry</b> <a href=\"x\">y</a>";
  UploadQueue& queue = f.load({paused});
  const std::optional<std::string> warning = queue.removalWarning(paused);
  ASSERT_TRUE(warning);
  ASSERT_NE(warning->find(paused.name), std::string::npos);
  auto* owned = new UploadRowView(paused, queue);
  auto page = test::onPage(owned, 640);
  page->show();
  QTest::mouseClick(owned->removeButton(), Qt::LeftButton);
  QMessageBox* alert = openAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->textFormat(), Qt::PlainText);
  int shown = 0;
  for (const QLabel* label : alert->findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // qtText converts the warning the same way the alert's text is compared here.
    if (label->text() == qtText(*warning)) ++shown;
  }
  EXPECT_EQ(shown, 1);
  test::saveWindowShots(*alert, "upload-remove-alert-name-with-markup");
  QTest::keyClick(alert, Qt::Key_Escape);
  ASSERT_TRUE(test::processEventsUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

// Checks line count and palette after layouts settle, then closes the alert.
TEST(UploadRowView, TheRemoveAlertKeepsItsWarningToAFewLinesInEitherAppearance) {
  RowFixture f;
  const QueuedUpload paused = f.upload("Holiday 2023", State::paused(), 0.4);
  UploadQueue& queue = f.load({paused});
  auto* owned = new UploadRowView(paused, queue);
  auto page = test::onPage(owned, 640);
  page->show();
  QTest::mouseClick(owned->removeButton(), Qt::LeftButton);
  QMessageBox* alert = openAlert();
  ASSERT_NE(alert, nullptr);
  test::settleLayouts();
  const auto* message = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
  ASSERT_NE(message, nullptr);
  const QFontMetrics metrics = message->fontMetrics();
  // Lines are the wrapped text's height divided by the line spacing, rounded down: for example, 55
  // pixels at 18 per line counts as 3.
  const int lines =
      metrics.boundingRect(message->contentsRect(), Qt::TextWordWrap, message->text()).height() / metrics.lineSpacing();
  EXPECT_LE(lines, 3) << "the alert is " << alert->width() << "×" << alert->height() << ", its message "
                      << message->width() << "×" << message->height();
  // Switches the live appearance with the alert open, so its colours must follow each switch.
  for (const Appearance appearance : test::bothAppearances) {
    SCOPED_TRACE(test::appearanceName(appearance));
    test::useAppearance(appearance);
    EXPECT_EQ(alert->palette().color(QPalette::Window), zpBackground.resolved(appearance));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), zpText.resolved(appearance));
  }
  test::saveWindowShots(*alert, "upload-remove-alert");
  QTest::keyClick(alert, Qt::Key_Escape);
  ASSERT_TRUE(test::processEventsUntil([] { return QApplication::activeModalWidget() == nullptr; }));
}

// The host deletes the row from inside itemsChanged, which the row's own Remove click triggers.
// QPointer turns null on deletion, so the wait ends once the row is gone.
TEST(UploadRowView, AHostMayDeleteTheRowWhenItsItemLeaves) {
  RowFixture f;
  const QueuedUpload drive = f.upload("Drive", State::driveDisconnected());
  UploadQueue& queue = f.load({drive});
  QPointer<UploadRowView> row = new UploadRowView(drive, queue);
  QObject::connect(&queue, &UploadQueue::itemsChanged, [&] {
    if (queue.items().empty()) delete row.data();
  });
  QTest::mouseClick(row->removeButton(), Qt::LeftButton);
  ASSERT_TRUE(test::processEventsUntil([&] { return row.isNull(); }));
}

// Stacks one row per state, with no margins and 12 pixels between rows, on a 720-wide page, and
// saves the result as gallery shots.
TEST(UploadRowViewGallery, EveryState) {
  RowFixture f;
  const std::vector<QueuedUpload> items = {
      f.upload("Waiting for its turn", State::waiting(), 0, 1),
      f.upload("Holiday 2023", State::uploading(), 0.42, 3, 2),
      f.upload("Old projects", State::paused(), 0.4),
      f.upload("Camera card", State::driveDisconnected()),
      f.upload("Tax papers", State::failed(failure)),
  };
  UploadQueue& queue = f.load(items);
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  for (const QueuedUpload& item : items) layout->addWidget(new UploadRowView(item, queue));
  auto page = test::onPage(column, 720);
  test::saveGalleryShots(*page, "upload-rows");
}

}  // namespace
}  // namespace zephalt
