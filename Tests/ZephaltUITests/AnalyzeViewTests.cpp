/*
 * Drives the analysis sheet through its phases with GoogleTest and QTest. Each test builds an
 * AnalyzeSheetFixture, writes files into a temporary folder and opens an AnalyzeView over a fresh
 * AnalyzeModel, then checks the visible texts, button states and callback counts. The fixture's
 * environment lambdas capture `this` and read its fields when the model calls them, so a test sets
 * those fields before open(). Most tests let open() pump events until the model leaves scanning.
 * Tests that inspect scanning pass wait=false and set holdSizing. The gallery test reuses the
 * fixture to save one screenshot set per sheet state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "GalleryShots.h"
#include "ModelTesting.h"
#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "WidgetTesting.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/AnalyzeView.h"
#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/TickBox.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Services/RecordBuilder.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using PhaseCase = AnalyzeModel::Phase::Case;

// Fixed modification time stamped on every file that write() creates, so scans and stored records
// see identical dates on every run.
const Date sheetFileDate = test::utc(2025, 6, 1, 8);
// shows() compares whole visible texts, so these strings must match a label character for
// character.
const QString scanningText = "Looking through the folder. Nothing leaves your computer yet.";
const QString nothingNewText = "Nothing new to store. Everything in this folder is already archived.";
const QString bundleText =
    "To get one file back from a bundle, Zephalt thaws its whole bundle. That's slower, but it usually costs nothing "
    "or a few cents.";

/// A home with the folder "Taxes", a store, an Amazon Photos folder and probes the test sets; a
/// sheet over a model of the folder, recording its callbacks.
struct AnalyzeSheetFixture {
  // Declared first, so it is built before and destroyed after every path below; members are
  // initialised in declaration order.
  test::TemporaryFolder temp;
  fs::path home = temp / "home";
  fs::path folder = home / "Taxes";
  // The store lives beside the home folder, not inside the dropped folder, so the scan never finds
  // it.
  LocalStore store{temp / "store"};
  FakeAmazonPhotosHelper amazon{temp / "Amazon Photos", true, true};
  // The environment lambdas read these at call time, so changing them before open() steers the
  // model. The defaults are an internal volume, five billion free bytes and no extra disk need.
  bool internalVolume = true;
  std::optional<std::int64_t> freeSpace = 5'000'000'000;
  std::int64_t extraDiskBytes = 0;
  /// While set, sizing the photo copies (on the worker) waits, so the analysis stays scanning.
  std::atomic<bool> holdSizing = false;
  // The sheet is declared after the model, so it is destroyed first and never outlives the model
  // it was built over.
  std::unique_ptr<AnalyzeModel> model;
  std::unique_ptr<AnalyzeView> sheet;
  // Filled by the sheet's start and cancel callbacks, so tests can check that each fires exactly
  // once.
  std::vector<QueuedUpload> started;
  int cancels = 0;

  // create_directories also makes home, so the dropped folder exists even when a test writes no
  // files.
  AnalyzeSheetFixture() { fs::create_directories(folder); }

  // Every lambda but isUbiquitous captures this, so the fixture must outlive the model that holds
  // them.
  AnalyzeModel::Environment environment() {
    AnalyzeModel::Environment environment;
    environment.freeSpace = [this](const fs::path&) { return freeSpace; };
    environment.volumeInfo = [this](const fs::path&) { return VolumeInfo{internalVolume}; };
    environment.homeDirectory = home;
    environment.extraDiskBytes = [this](const std::vector<ScannedFile>&, const fs::path&, const fs::path&) {
      while (holdSizing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return extraDiskBytes;
    };
    environment.isUbiquitous = [](const fs::path&) { return false; };
    return environment;
  }

  // Writes under the dropped folder with the fixed sheet date and returns the ScannedFile, so
  // storeArchive can take the result directly.
  ScannedFile write(const std::string& relativePath, std::string_view content = "data") {
    return test::writeScannedFile(folder, relativePath, content, sheetFileDate);
  }

  // Read-modify-write, so other stored settings keep their values; the tests call it before
  // open().
  void setPathway(bool on) {
    AppSettings settings = store.settings();
    settings.amazonPathwayOn = on;
    store.setSettings(settings);
  }

  /// Stores a complete archive of the folder holding `files`.
  void storeArchive(std::vector<ScannedFile> files) {
    // Builds the record a finished upload would leave. The scan root is canonical so symlinks in
    // the temporary path don't make it differ. The plan uses the model's own bundling limits.
    UploadJob job;
    job.scan.root = fs::canonical(folder);
    job.scan.files = files;
    // files was copied into the scan on the line above, so moving it here leaves the scan intact.
    job.plan = planArchive(std::move(files), PlanMode::smartBundling, AnalyzeModel::smallFileCutoff,
                           AnalyzeModel::maxBundleBytes, AnalyzeModel::maxFilesPerBundle);
    job.archiveID = "20260110-100000-aaaaaa";
    job.name = "Taxes";
    store.save(makeRecord(job, test::utc(2026, 1, 10), test::utc(2026, 1, 10)));
  }

  /// Opens the sheet over a fresh model of `dropped` and, unless told otherwise, waits for the
  /// analysis it starts to end.
  void open(std::optional<std::string> position = std::nullopt, bool wait = true,
            std::optional<fs::path> dropped = std::nullopt) {
    // A fresh model each time, with a fixed archive ID and a clock later than the dates
    // storeArchive records.
    model = std::make_unique<AnalyzeModel>(dropped.value_or(folder), store, amazon, PriceTable::usEast1(),
                                           environment(), "20260314-093005-abcdef", test::utc(2026, 3, 14, 9));
    sheet = std::make_unique<AnalyzeView>(
        *model, std::move(position), [this](QueuedUpload upload) { started.push_back(std::move(upload)); },
        [this] { ++cancels; });
    sheet->show();
    // Makes the sheet the active window so QTest key clicks reach it.
    QApplication::setActiveWindow(sheet.get());
    if (wait) {
      // Waits for any phase but scanning, so refused and failed models also end the wait.
      EXPECT_TRUE(test::processEventsUntil([&] { return model->phase().kind() != PhaseCase::scanning; }));
    }
  }

  // True only if some visible text equals the whole string; a substring does not count.
  bool shows(const QString& text) const {
    const auto texts = sheet->visibleTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  bool shows(const std::string& text) const { return shows(QString::fromStdString(text)); }
  bool shows(const char* text) const { return shows(QString::fromUtf8(text)); }
  // isVisibleTo answers relative to the sheet, so a hidden child reads as not shown whatever the
  // sheet's own state. Null also counts as not shown.
  bool shown(const QWidget* widget) const { return widget && widget->isVisibleTo(sheet.get()); }

  void press(int key) { QTest::keyClick(sheet.get(), Qt::Key(key)); }
  void click(QAbstractButton* button) {
    // Clicks four pixels in from the left edge at mid-height, rather than at QTest's default of
    // the widget centre.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
  }

  /// The ways a sheet can go without starting an upload.
  enum class Leave { escape, skipButton, closeButton, quietly };
  // Escape and the skip button act through input events. closeButton calls close() directly.
  // quietly uses dismissQuietly.
  void leave(Leave way) {
    switch (way) {
      case Leave::escape:
        press(Qt::Key_Escape);
        break;
      case Leave::skipButton:
        QTest::mouseClick(sheet->skipButton(), Qt::LeftButton);
        break;
      case Leave::closeButton:
        sheet->close();
        break;
      case Leave::quietly:
        sheet->dismissQuietly();
        break;
    }
  }
};

// wait=false keeps the first checks in the scanning phase, where Start is disabled and the tick
// box is hidden. The loop then pumps events until the model is ready.
TEST(AnalyzeView, ScanningThenReady) {
  AnalyzeSheetFixture f;
  f.write("a.txt");
  f.write("b.txt");
  f.open(std::nullopt, false);
  EXPECT_TRUE(f.shows(scanningText));
  EXPECT_FALSE(f.sheet->startButton()->isEnabled());
  EXPECT_FALSE(f.shown(f.sheet->individuallyBox()));
  // With no position string the skip button reads Cancel; a position turns it into "Skip this
  // folder".
  EXPECT_EQ(f.sheet->skipButton()->text(), "Cancel");
  ASSERT_TRUE(test::processEventsUntil([&] { return f.model->phase().kind() == PhaseCase::ready; }));

  EXPECT_FALSE(f.shows(scanningText));
  EXPECT_TRUE(f.shows(f.model->summary().headline));
  EXPECT_TRUE(f.shows("Plan: smart bundling"));
  EXPECT_TRUE(f.shows(bundleText));
  EXPECT_TRUE(f.shows(f.model->summary().uploadCost));
  EXPECT_TRUE(f.shows("2 to 3 days, " + f.model->summary().downloadNote));
  EXPECT_TRUE(f.sheet->startButton()->isEnabled());
  EXPECT_TRUE(f.shown(f.sheet->individuallyBox()));
  EXPECT_EQ(f.sheet->individuallyBox()->text().toStdString(),
            "Upload each file separately instead (upload " + f.model->summary().individualUploadCost + ")");
  EXPECT_FALSE(f.shown(f.sheet->onlyChangesBox()));
  EXPECT_FALSE(f.shown(f.sheet->sendEverythingBox()));
  EXPECT_EQ(f.sheet->skippedGroup(), nullptr);
  // Only the width is fixed; the height may grow past the minimum with the content.
  EXPECT_EQ(f.sheet->width(), AnalyzeView::sheetWidth);
  EXPECT_GE(f.sheet->height(), AnalyzeView::minimumHeight);
}

// A single tiny file prices every line at the smallest amount. The test expects layoutFaults to
// report nothing clipped.
TEST(AnalyzeView, WidePricesLeaveEveryDetailWhole) {
  AnalyzeSheetFixture f;
  f.write("a.txt");
  f.open();
  test::settleLayouts();
  const AnalysisSummary summary = f.model->summary();
  for (const std::string& price : {summary.uploadCost, summary.monthly, summary.sixMonthMinimum, summary.fullRestore})
    EXPECT_EQ(price, "less than $0.01");
  EXPECT_TRUE(f.shows("2 to 3 days, " + summary.downloadNote));
  EXPECT_EQ(test::layoutFaults(*f.sheet), std::vector<std::string>());
}

// Rebuilds only the view over an already analysed model, with null callbacks.
TEST(AnalyzeView, AnAnalysedModelIsNotScannedAgain) {
  AnalyzeSheetFixture f;
  f.write("a.txt");
  f.open();
  f.sheet.reset();
  const ScanResult scan = *f.model->scan();
  // The new file must stay out of the scan, which shows the second sheet started no new scan.
  f.write("late.txt");  // a second scan would find it
  f.sheet = std::make_unique<AnalyzeView>(*f.model, std::nullopt, nullptr, nullptr);
  f.sheet->show();
  // Gives any stray scan 50 ms to run before the file count is compared.
  QTest::qWait(50);
  EXPECT_EQ(f.model->scan()->files.size(), scan.files.size());
  EXPECT_TRUE(f.shows("Plan: smart bundling"));
}

// A .photoslibrary folder is refused. Return then reaches the disabled start button, so nothing
// starts and the sheet stays open.
TEST(AnalyzeView, RefusedAndFailedShowTheMessageAndCannotStart) {
  AnalyzeSheetFixture f;
  fs::create_directories(f.home / "Lib.photoslibrary");
  f.open(std::nullopt, true, f.home / "Lib.photoslibrary");
  EXPECT_EQ(f.model->phase().kind(), PhaseCase::refused);
  EXPECT_TRUE(f.shows(std::string(AnalyzeModel::photosLibraryRefusal)));
  EXPECT_FALSE(f.sheet->startButton()->isEnabled());
  EXPECT_FALSE(f.shown(f.sheet->individuallyBox()));
  f.sheet->setFocus();  // on no button, Return goes to "Start upload", which cannot start
  f.press(Qt::Key_Return);
  EXPECT_TRUE(f.started.empty());
  EXPECT_TRUE(f.sheet->isVisible());

  // A second fixture over a folder that does not exist, on a non-internal volume, ends in failed
  // and shows that phase's text.
  AnalyzeSheetFixture failed;
  failed.internalVolume = false;
  failed.open(std::nullopt, true, failed.home / "Gone");
  EXPECT_EQ(failed.model->phase().kind(), PhaseCase::failed);
  EXPECT_TRUE(failed.shows(failed.model->phase().text()));
  EXPECT_FALSE(failed.sheet->startButton()->isEnabled());
}

// holdSizing keeps the model scanning while focus is recorded. A click in the sheet's corner
// counts as the user moving focus, and the start button must then leave focus where it is.
TEST(AnalyzeView, StartUploadTakesTheFirstFocusOnceItCanStartUnlessTheUserMovedIt) {
  for (const bool userPressed : {false, true}) {
    SCOPED_TRACE(userPressed ? "a click meanwhile" : "nothing pressed");
    AnalyzeSheetFixture f;
    f.setPathway(true);
    f.write("a.jpg");
    f.holdSizing = true;  // the analysis runs, and "Start upload" is disabled, until let go
    f.open(std::nullopt, false);
    ASSERT_EQ(f.model->phase().kind(), PhaseCase::scanning);
    // Focus as it stands while scanning; the user-pressed case expects it unchanged after ready.
    QWidget* first = QApplication::focusWidget();
    if (userPressed) QTest::mouseClick(f.sheet.get(), Qt::LeftButton, {}, QPoint(2, 2));
    f.holdSizing = false;
    ASSERT_TRUE(test::processEventsUntil([&] { return f.model->phase().kind() == PhaseCase::ready; }));
    EXPECT_EQ(QApplication::focusWidget(), userPressed ? first : f.sheet->startButton());
  }
}

// The expected upload is built from the model before Return. The callback's upload must equal it,
// cancel must stay untouched, and the sheet must hide.
TEST(AnalyzeView, ReturnStartsTheUploadOnce) {
  AnalyzeSheetFixture f;
  f.write("a.txt");
  f.open();
  f.sheet->individuallyBox()->setFocus();  // a tick box leaves Return to "Start upload"
  const QueuedUpload expected = f.model->makeQueuedUpload();
  f.press(Qt::Key_Return);
  ASSERT_EQ(f.started.size(), 1u);
  EXPECT_EQ(f.started[0], expected);
  EXPECT_EQ(f.cancels, 0);
  EXPECT_FALSE(f.sheet->isVisible());
}

// Each way of leaving must call cancel exactly once. SCOPED_TRACE prints the enum's number.
TEST(AnalyzeView, EscapeSkipAndCloseCancelOnce) {
  using Leave = AnalyzeSheetFixture::Leave;
  for (const Leave way : {Leave::escape, Leave::skipButton, Leave::closeButton}) {
    SCOPED_TRACE(static_cast<int>(way));
    AnalyzeSheetFixture f;
    f.write("a.txt");
    f.open(std::string("Folder 2 of 3"));
    EXPECT_TRUE(f.shows(QString("Folder 2 of 3")));
    EXPECT_EQ(f.sheet->skipButton()->text(), "Skip this folder");
    f.leave(way);
    EXPECT_EQ(f.cancels, 1);
    EXPECT_TRUE(f.started.empty());
    EXPECT_FALSE(f.sheet->isVisible());
  }
}

// With a dismiss callback, only close() goes to it. Escape and Skip still cancel, and quietly
// tells neither. The second close() must add nothing to either count.
TEST(AnalyzeView, ADismissCallbackTakesOnlyTheWindowsCloseButton) {
  using Leave = AnalyzeSheetFixture::Leave;
  for (const Leave way : {Leave::escape, Leave::skipButton, Leave::closeButton, Leave::quietly}) {
    SCOPED_TRACE(static_cast<int>(way));
    AnalyzeSheetFixture f;
    f.write("a.txt");
    f.open(std::nullopt);
    int dismissals = 0;
    f.sheet->setOnDismiss([&] { ++dismissals; });
    f.leave(way);  // quietly: nobody is told
    const bool cancels = way == Leave::escape || way == Leave::skipButton;
    EXPECT_EQ(f.cancels, cancels ? 1 : 0);
    EXPECT_EQ(dismissals, way == Leave::closeButton ? 1 : 0);
    EXPECT_TRUE(f.started.empty());
    EXPECT_FALSE(f.sheet->isVisible());
    f.sheet->close();  // closed already: nothing more
    EXPECT_EQ(f.cancels + dismissals, way == Leave::quietly ? 0 : 1);
  }
}

// The start callback drops the model and schedules the sheet's deletion while the sheet is still
// handling the key. deleteLater defers the delete until DeferredDelete events are sent, and
// QPointer turns null once the sheet is gone.
TEST(AnalyzeView, CallbacksMayDropTheModelAndTheSheet) {
  AnalyzeSheetFixture f;
  f.write("a.txt");
  f.model = std::make_unique<AnalyzeModel>(f.folder, f.store, f.amazon, PriceTable::usEast1(), f.environment(),
                                           "20260314-093005-abcdef", test::utc(2026, 3, 14, 9));
  QPointer<AnalyzeView> sheet;
  sheet = new AnalyzeView(
      *f.model, std::nullopt,
      [&](QueuedUpload upload) {
        f.started.push_back(std::move(upload));
        f.model.reset();
        sheet->deleteLater();
      },
      nullptr);
  sheet->show();
  // The model is still alive here; only the start callback resets it.
  ASSERT_TRUE(test::processEventsUntil([&] { return f.model->phase().kind() == PhaseCase::ready; }));
  QTest::keyClick(sheet.data(), Qt::Key_Return);
  EXPECT_EQ(f.started.size(), 1u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());
}

TEST(AnalyzeView, OneByOneChangesHeadingBundleNoteAndPrices) {
  AnalyzeSheetFixture f;
  // Enough files that a request each costs more than the bundle's.
  for (int i = 0; i < 400; ++i) f.write("doc" + std::to_string(i) + ".txt", "x");
  f.open();
  const std::string bundledUpload = f.model->summary().uploadCost;
  TickBox* box = f.sheet->individuallyBox();
  f.click(box);
  EXPECT_TRUE(f.model->uploadIndividually());
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(f.shows("Plan: each file on its own"));
  EXPECT_FALSE(f.shows("Plan: smart bundling"));
  EXPECT_FALSE(f.shows(bundleText));
  EXPECT_TRUE(f.shows("400 files uploaded one by one"));
  EXPECT_NE(f.model->summary().uploadCost, bundledUpload);
  EXPECT_TRUE(f.shows(f.model->summary().uploadCost));
  // The same tick box object survives the switch, so focus and pointers into the sheet stay valid.
  EXPECT_EQ(f.sheet->individuallyBox(), box);

  f.click(box);
  EXPECT_FALSE(f.model->uploadIndividually());
  EXPECT_TRUE(f.shows("Plan: smart bundling"));
  EXPECT_TRUE(f.shows(bundleText));
  EXPECT_TRUE(f.shows(bundledUpload));
}

// Two files archived earlier and one new. Only-changes is ticked by default and counts the one new
// file; unticking it counts all three.
TEST(AnalyzeView, OnlyChangesShowsWithThePreviousArchive) {
  AnalyzeSheetFixture f;
  f.storeArchive({f.write("a.txt"), f.write("b.txt")});
  f.write("c.txt", "new");
  f.open();
  const auto note = f.model->summary().previousNote;
  ASSERT_TRUE(note);
  EXPECT_TRUE(f.shows(*note));
  TickBox* box = f.sheet->onlyChangesBox();
  ASSERT_TRUE(f.shown(box));
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(f.shows(QString("1 file packed into 1 bundle")));

  f.click(box);
  EXPECT_FALSE(f.model->onlyChanges());
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(f.shows(QString("3 files packed into 1 bundle")));
}

// Every file is already archived, so only the note shows. No plan or price is shown, Start is
// disabled, and Return starts nothing. The only-changes box stays visible.
TEST(AnalyzeView, NothingNewShowsOnlyItsNote) {
  AnalyzeSheetFixture f;
  f.storeArchive({f.write("a.txt"), f.write("b.txt")});
  f.open();
  EXPECT_TRUE(f.shows(nothingNewText));
  EXPECT_FALSE(f.shows("Plan: smart bundling"));
  EXPECT_FALSE(f.shows(bundleText));
  EXPECT_FALSE(f.shows(QString("Upload")));
  EXPECT_FALSE(f.shown(f.sheet->individuallyBox()));
  EXPECT_FALSE(f.sheet->startButton()->isEnabled());
  f.press(Qt::Key_Return);
  EXPECT_TRUE(f.started.empty());
  EXPECT_TRUE(f.shown(f.sheet->onlyChangesBox()));
}

// With the pathway on, both images go to the photo service. No upload price or one-by-one box
// appears, yet Start is enabled.
TEST(AnalyzeView, PhotosOnlyForAmazonCanStartWithoutAPriceCard) {
  AnalyzeSheetFixture f;
  f.setPathway(true);
  f.write("a.jpg");
  f.write("b.jpeg");
  f.open();
  EXPECT_TRUE(f.shows(QString::fromUtf8("2 photos \u2192 Amazon Photos, free with Prime")));
  EXPECT_TRUE(f.shows(QString::fromUtf8("0 videos and other files \u2192 Deep Archive")));
  EXPECT_FALSE(f.shows(QString("Upload")));
  EXPECT_FALSE(f.shown(f.sheet->individuallyBox()));
  EXPECT_TRUE(f.shown(f.sheet->sendEverythingBox()));
  EXPECT_TRUE(f.sheet->startButton()->isEnabled());

  // Everything to Deep Archive: the photos are priced.
  f.click(f.sheet->sendEverythingBox());
  // Ticking send-everything puts the photos on the priced path, so the Upload line and the
  // one-by-one box come back.
  EXPECT_TRUE(f.model->sendEverythingToDeepArchive());
  EXPECT_TRUE(f.shows(QString("Upload")));
  EXPECT_TRUE(f.shown(f.sheet->individuallyBox()));
}

// A symlink is skipped and listed under a collapsed group. Expanding it reveals the entry. After
// toggling one-by-one, the same group object stays expanded.
TEST(AnalyzeView, SkippedFilesFoldUnderOneLineThatStaysOpen) {
  AnalyzeSheetFixture f;
  f.write("a.txt");
  fs::create_symlink("/etc/hostname", f.folder / "link");
  f.open();
  DisclosureGroup* group = f.sheet->skippedGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(f.shows(QString("1 item won't be stored")));
  EXPECT_FALSE(group->isExpanded());
  EXPECT_FALSE(f.shows(QString("link (a shortcut to another file)")));
  QTest::mouseClick(group->header(), Qt::LeftButton);
  EXPECT_TRUE(f.shows(QString("link (a shortcut to another file)")));

  f.click(f.sheet->individuallyBox());
  EXPECT_EQ(f.sheet->skippedGroup(), group);
  EXPECT_TRUE(group->isExpanded());
}

/// Every state of the sheet, in both appearances.
TEST(AnalyzeViewGallery, EveryState) {
  // Each shot builds its own fixture, lets prepare set it up and open the sheet, and saves the
  // screenshots; the fixture is destroyed before the next shot.
  auto shot = [](const char* name, auto prepare) {
    AnalyzeSheetFixture f;
    prepare(f);
    test::saveGalleryShots(*f.sheet, name);
  };
  {
    // Built by hand because the scanning shot must clear holdSizing afterwards. Waiting past
    // scanning lets the sizing loop, which reads this fixture, end before the fixture is
    // destroyed.
    AnalyzeSheetFixture f;
    f.setPathway(true);
    f.write("a.jpg");
    f.holdSizing = true;
    f.open(std::string("Folder 1 of 2"), false);
    test::saveGalleryShots(*f.sheet, "analyze-scanning");
    EXPECT_EQ(f.model->phase().kind(), PhaseCase::scanning);
    f.holdSizing = false;
    test::processEventsUntil([&] { return f.model->phase().kind() != PhaseCase::scanning; });
  }
  shot("analyze-refused", [](AnalyzeSheetFixture& f) {
    fs::create_directories(f.home / "Library.photoslibrary");
    f.open(std::nullopt, true, f.home / "Library.photoslibrary");
  });
  shot("analyze-failed", [](AnalyzeSheetFixture& f) {
    f.internalVolume = false;
    f.open(std::nullopt, true, f.home / "Gone");
  });
  // A non-internal volume, the pathway on, extra disk bytes above the free space, a previous
  // archive, photos, a video, a nested photos library, a symlink and a position string. Together
  // these bring up every note at once.
  shot("analyze-ready-every-note", [](AnalyzeSheetFixture& f) {
    f.internalVolume = false;
    f.setPathway(true);
    f.extraDiskBytes = 2'000'000'000;
    f.freeSpace = 1'500'000'000;
    f.storeArchive({f.write("Letters/old.txt", std::string(4000, 'o'))});
    for (int i = 0; i < 12; ++i) f.write("Photos/IMG_" + std::to_string(1000 + i) + ".JPG", std::string(3000, 'p'));
    f.write("Video/clip.mov", std::string(50'000, 'v'));
    f.write("Lib.photoslibrary/originals/1.heic", "photo");
    fs::create_symlink("/etc/hostname", f.folder / "hostname link");
    f.open(std::string("Folder 2 of 3"));
  });
  shot("analyze-nothing-new", [](AnalyzeSheetFixture& f) {
    f.storeArchive({f.write("a.txt"), f.write("b.txt")});
    f.open();
  });
  shot("analyze-photos-only", [](AnalyzeSheetFixture& f) {
    f.setPathway(true);
    f.write("a.jpg");
    f.write("b.heic");
    f.open();
  });
  shot("analyze-skipped-open", [](AnalyzeSheetFixture& f) {
    for (int i = 0; i < 4; ++i) f.write("doc" + std::to_string(i) + ".txt", std::string(1000, 'd'));
    for (int i = 0; i < 6; ++i) fs::create_symlink("/etc/hostname", f.folder / ("link " + std::to_string(i)));
    f.open();
    // Opens the skipped group so the shot captures its listed entries.
    QTest::mouseClick(f.sheet->skippedGroup()->header(), Qt::LeftButton);
  });
  // Ticks one-by-one after the analysis so the shot shows that plan's heading and prices.
  shot("analyze-one-by-one", [](AnalyzeSheetFixture& f) {
    for (int i = 0; i < 4; ++i) f.write("doc" + std::to_string(i) + ".txt", std::string(1000, 'd'));
    f.open();
    f.click(f.sheet->individuallyBox());
  });
}

}  // namespace
}  // namespace zephalt
