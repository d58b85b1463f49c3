/*
 * Widget tests for RestoreSheet, built over a RestoreModel with the same store, fake service and
 * tracker as the model tests. SheetFixture opens the model and sheet, counts close callbacks, and
 * reads the visible BrandText texts to check the quote's wording. Tests click tier cards and
 * buttons, press keys, and hold or release the request at the HoldingStorageService. They then
 * check each state of the sheet: quoting, in flight, accepted, failed, and nothing stored. The
 * gallery test saves shots of these states.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QTest>

#include "GalleryShots.h"
#include "HoldingStorageService.h"
#include "ModelTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "WidgetTesting.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Restore/RestoreModel.h"
#include "ZephaltUI/Restore/RestoreSheet.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Wizard/ChoiceCard.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {
namespace {

using test::catalogFile;
using test::HoldingStorageService;
using test::storedObject;
using test::utc;
using Operation = HoldingStorageService::Operation;

using Units::GiB;
// The model's "now" and the tracker's clock, the same date the model tests use.
const Date sheetOpened = utc(2024, 3, 16, 12);
// The text shown for a failure that is not one of the key errors.
const std::string requestFailure =
    "Zephalt couldn't ask for your files. Check your internet connection and try again. Nothing was charged.";

/// a.jpg and b.jpg in bundle-1, c.mov alone (2000 GiB, beyond the free allowance), d.txt in a
/// deleted bundle; two photos handed to Amazon Photos.
ArchiveRecord sheetHoliday() {
  ArchiveRecord record;
  record.id = "20240301-120000-abcdef";
  record.name = "Holiday 2023";
  record.sourcePath = "/home/ana/Holiday 2023";
  record.status = ArchiveStatus::complete;
  record.files = {
      catalogFile("Photos/a.jpg", 2'400'000, {}, "bundle-1"),
      catalogFile("Photos/b.jpg", 3'100'000, {}, "bundle-1"),
      catalogFile("Videos/c.mov", 2000 * GiB),
      catalogFile("Docs/d.txt", 400, {}, "bundle-2"),
  };
  record.objects = {storedObject("bundle-1", 900'000'000), storedObject("files/Videos/c.mov", 2000 * GiB),
                    storedObject("bundle-2", 5000, {}, utc(2024, 3, 2))};
  record.amazonPhotos = {{"Photos/p1.heic", 7, {}, "Holiday/Photos/p1.heic"},
                         {"Photos/p2.heic", 8, {}, "Holiday/Photos/p2.heic"}};
  return record;
}

struct SheetFixture {
  test::TemporaryFolder folder;
  std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(folder / "store");
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  std::shared_ptr<HoldingStorageService> service = std::make_shared<HoldingStorageService>(fake);
  std::shared_ptr<test::RecordingNotifier> notifier = std::make_shared<test::RecordingNotifier>();
  RestoresModel restores{store, service, notifier, PriceTable::usEast1(), [] { return sheetOpened; }};
  // Declared before `sheet`, so the sheet, which holds a reference to the model, is destroyed
  // first.
  std::unique_ptr<RestoreModel> model;
  std::unique_ptr<RestoreSheet> sheet;
  // Counts calls of the close callback given to the sheet.
  int closes = 0;

  void open(const std::set<std::string>& paths) {
    model = std::make_unique<RestoreModel>(sheetHoliday(), paths, store, service, PriceTable::usEast1(), sheetOpened);
    sheet = std::make_unique<RestoreSheet>(*model, restores, [this] { ++closes; });
    sheet->show();
    // Makes the sheet the active window, so key clicks reach the focused widget inside it.
    QApplication::setActiveWindow(sheet.get());
  }

  void setRestoreDays(int days) {
    auto settings = store->settings();
    settings.restoreDays = days;
    store->setSettings(settings);
  }

  /// Every text the sheet shows now, in order.
  std::vector<std::string> visibleTexts() const {
    std::vector<std::string> texts;
    for (auto* text : sheet->findChildren<BrandText*>())
      if (text->isVisible()) texts.push_back(text->text().toStdString());
    return texts;
  }
  bool showsText(const std::string& wanted) const {
    const auto texts = visibleTexts();
    return std::find(texts.begin(), texts.end(), wanted) != texts.end();
  }

  // The key goes to the sheet, which passes it to whichever child has focus.
  void press(int key) { QTest::keyClick(sheet.get(), Qt::Key(key)); }
};

// Uses the same formatter as the sheet, so the expected strings do not hard-code rounding.
std::string money(const Decimal& amount) { return Format::money(amount); }

/// Takes the desktop's "open this URL" for web addresses while it lives, so no browser starts,
/// and records what it was given.
class WebURLCatcher : public QObject {
  Q_OBJECT
 public:
  // From now on, every https URL opened through QDesktopServices comes to open() instead of a
  // browser, until the destructor unsets it.
  WebURLCatcher() { QDesktopServices::setUrlHandler("https", this, "open"); }
  ~WebURLCatcher() override { QDesktopServices::unsetUrlHandler("https"); }
  QList<QUrl> opened;

 public slots:
  // Called by name through Qt's meta-object system, so it must stay a slot.
  void open(const QUrl& url) { opened.append(url); }
};

// Photos/ and c.mov pick three files in two pieces: bundle-1 and c.mov's own object. Both Amazon
// Photos entries lie under Photos/.
TEST(RestoreSheet, QuoteOfPickedFiles) {
  SheetFixture f;
  f.open({"Photos/", "Videos/c.mov"});
  EXPECT_TRUE(f.showsText("Get files back from"));
  // Files: 2,400,000 + 3,100,000 + 2000 GiB. Pieces: 900,000,000 + 2000 GiB.
  EXPECT_TRUE(f.showsText("3 files, " + Format::bytes(2'400'000 + 3'100'000 + 2000 * GiB) +
                          ". To get them, Amazon thaws 2 stored pieces (" + Format::bytes(900'000'000 + 2000 * GiB) +
                          ")."));
  EXPECT_TRUE(f.showsText("Prices include keeping the thawed copy ready for 3 days (" +
                          money(f.model->temporaryCopyCost()) + "). You can change how long in Settings."));
  EXPECT_TRUE(f.showsText(f.model->downloadNote()));
  EXPECT_TRUE(f.showsText("2 photos are in Amazon Photos."));

  ChoiceCard* economy = f.sheet->tierCard(RestoreTierUI::economy);
  ChoiceCard* standard = f.sheet->tierCard(RestoreTierUI::standard);
  ASSERT_NE(economy, nullptr);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(economy->text().toStdString(),
            "Economy, about 2 to 3 days: " + money(f.model->totalCost(RestoreTierUI::economy)));
  EXPECT_EQ(standard->text().toStdString(),
            "Standard, about 12 hours: " + money(f.model->totalCost(RestoreTierUI::standard)));
  // Economy is chosen when the sheet opens, and its card is placed above the standard one.
  EXPECT_TRUE(economy->isSelected());
  EXPECT_FALSE(standard->isSelected());
  EXPECT_LT(economy->y(), standard->y());

  EXPECT_TRUE(f.sheet->cancelButton()->isVisible());
  EXPECT_TRUE(f.sheet->requestButton()->isEnabled());
  EXPECT_FALSE(f.sheet->doneButton()->isVisible());
  EXPECT_FALSE(f.sheet->errorNote()->isVisible());
  EXPECT_EQ(f.sheet->width(), RestoreSheet::sheetWidth);
}

TEST(RestoreSheet, TierCardClicksMoveTheChoiceAndThePrice) {
  SheetFixture f;
  f.open({"Photos/a.jpg", "Videos/c.mov"});
  ChoiceCard* economy = f.sheet->tierCard(RestoreTierUI::economy);
  ChoiceCard* standard = f.sheet->tierCard(RestoreTierUI::standard);
  const auto title = [&] { return f.sheet->requestButton()->text().toStdString(); };
  EXPECT_EQ(title(), "Get them back for " + money(f.model->totalCost(RestoreTierUI::economy)));

  // Far right of the card, beside the text: the whole card takes the click.
  QTest::mouseClick(standard, Qt::LeftButton, {}, QPoint(standard->width() - 8, standard->height() / 2));
  EXPECT_EQ(f.model->tier(), RestoreTierUI::standard);
  EXPECT_TRUE(standard->isSelected());
  EXPECT_FALSE(economy->isSelected());
  EXPECT_EQ(title(), "Get them back for " + money(f.model->totalCost(RestoreTierUI::standard)));
  // Makes sure the two prices differ, so the change of title is a real check.
  EXPECT_NE(f.model->totalCost(RestoreTierUI::standard), f.model->totalCost(RestoreTierUI::economy));

  QTest::mouseClick(economy, Qt::LeftButton);
  EXPECT_EQ(f.model->tier(), RestoreTierUI::economy);
  EXPECT_EQ(title(), "Get them back for " + money(f.model->totalCost(RestoreTierUI::economy)));
}

TEST(RestoreSheet, ReturnSendsTheRequestOnceAndDoneCloses) {
  SheetFixture f;
  f.open({"Photos/"});
  // Held after opening, so the request stays in flight after Return.
  f.service->hold(Operation::requestRestore);
  // Picking standard first shows that the request carries the card's choice.
  QTest::mouseClick(f.sheet->tierCard(RestoreTierUI::standard), Qt::LeftButton);
  f.sheet->tierCard(RestoreTierUI::economy)->setFocus();  // a choice leaves Return to the main button
  f.press(Qt::Key_Return);
  ASSERT_TRUE(test::processEventsUntil([&] { return f.service->waiting(Operation::requestRestore) == 1; }));
  EXPECT_FALSE(f.sheet->requestButton()->isEnabled());
  f.press(Qt::Key_Return);  // disabled while on its way
  // Gives any wrongly sent request time to reach the service; the count must stay at 1.
  QTest::qWait(50);
  EXPECT_EQ(f.service->waiting(Operation::requestRestore), 1);
  EXPECT_EQ(f.closes, 0);

  f.service->release(Operation::requestRestore);
  ASSERT_TRUE(test::processEventsUntil([&] { return f.model->requested(); }));
  EXPECT_TRUE(f.showsText(
      "Asked. Amazon is thawing your files now. You'll get a notification when they're ready to download."));
  // Once the request is accepted, the tier cards are removed.
  EXPECT_EQ(f.sheet->tierCard(RestoreTierUI::economy), nullptr);
  EXPECT_FALSE(f.sheet->cancelButton()->isVisible());
  EXPECT_FALSE(f.sheet->requestButton()->isVisible());
  EXPECT_TRUE(f.sheet->doneButton()->isVisible());
  // "Done" takes the focus from the card that went, with the ring: the last press was a key.
  EXPECT_TRUE(f.sheet->doneButton()->hasFocus());
  EXPECT_TRUE(FocusRing::isShown(f.sheet->doneButton()));
  EXPECT_TRUE(f.showsText("2 photos are in Amazon Photos."));
  ASSERT_EQ(f.restores.pending().size(), 1u);
  EXPECT_EQ(f.restores.pending()[0].tier, RestoreTierUI::standard);
  ASSERT_EQ(f.fake->restoreRequests().size(), 1u);

  // After acceptance, Return triggers Done, which calls the close callback once.
  f.press(Qt::Key_Return);
  EXPECT_EQ(f.closes, 1);
  EXPECT_FALSE(f.sheet->isVisible());
}

TEST(RestoreSheet, ErrorThenRetry) {
  SheetFixture f;
  f.open({"Videos/c.mov"});
  f.fake->setRestoreError(std::make_exception_ptr(FakeError("no network")));
  QTest::mouseClick(f.sheet->requestButton(), Qt::LeftButton);
  // Waits for the error, and then separately for the in-flight flag to clear, before checking the
  // widgets.
  ASSERT_TRUE(test::processEventsUntil([&] { return f.model->error().has_value(); }));
  ASSERT_TRUE(test::processEventsUntil([&] { return !f.model->isRequesting(); }));
  EXPECT_TRUE(f.sheet->errorNote()->isVisible());
  EXPECT_EQ(f.sheet->errorNote()->text().toStdString(), requestFailure);
  EXPECT_TRUE(f.sheet->requestButton()->isEnabled());
  EXPECT_TRUE(f.sheet->cancelButton()->isVisible());
  EXPECT_TRUE(f.restores.pending().empty());

  f.fake->setRestoreError(nullptr);
  // The retry goes through Return from a focused card, as in the keyboard test.
  f.sheet->tierCard(RestoreTierUI::economy)->setFocus();
  f.press(Qt::Key_Return);
  ASSERT_TRUE(test::processEventsUntil([&] { return f.model->requested(); }));
  // A later success hides the note from the earlier failure.
  EXPECT_FALSE(f.sheet->errorNote()->isVisible());
  EXPECT_TRUE(f.sheet->doneButton()->isVisible());
  EXPECT_EQ(f.restores.pending().size(), 1u);
}

// d.txt lies only in a deleted bundle, so there is nothing to thaw and no photos note appears.
TEST(RestoreSheet, NothingStored) {
  SheetFixture f;
  f.open({"Docs/d.txt"});
  EXPECT_TRUE(f.showsText("None of the picked items are stored in Deep Archive."));
  EXPECT_EQ(f.sheet->tierCard(RestoreTierUI::economy), nullptr);
  EXPECT_FALSE(f.sheet->requestButton()->isEnabled());
  EXPECT_EQ(f.sheet->requestButton()->text(), "Get them back for $0.00");
  EXPECT_FALSE(f.showsText("2 photos are in Amazon Photos."));
  f.sheet->setFocus();  // on no button: Return goes to the main button, which is disabled
  f.press(Qt::Key_Return);
  QTest::qWait(50);
  EXPECT_TRUE(f.fake->restoreRequests().empty());
  EXPECT_EQ(f.closes, 0);
}

TEST(RestoreSheet, SingularFormsAndTheDownloadNoteForms) {
  SheetFixture f;
  // Set before opening, so the quote reads one day and the singular forms appear.
  f.setRestoreDays(1);
  f.open({"Photos/a.jpg"});
  EXPECT_TRUE(f.showsText("1 file, " + Format::bytes(2'400'000) + ". To get them, Amazon thaws 1 stored piece (" +
                          Format::bytes(900'000'000) + ")."));
  EXPECT_TRUE(f.showsText("Prices include keeping the thawed copy ready for 1 day (" +
                          money(f.model->temporaryCopyCost()) + "). You can change how long in Settings."));
  EXPECT_FALSE(f.model->overFreeAllowance());
  const auto notes = f.sheet->findChildren<Note*>();
  // With the quote under the allowance, the download note is the sheet's only Note widget.
  ASSERT_EQ(notes.size(), 1);
  EXPECT_EQ(notes[0]->text().toStdString(), f.model->downloadNote());

  // A second fixture, over the allowance because of c.mov.
  SheetFixture over;
  over.open({"Videos/c.mov"});
  EXPECT_TRUE(over.model->overFreeAllowance());
  EXPECT_TRUE(over.showsText(over.model->downloadNote()));
}

TEST(RestoreSheet, OnePhotoAndTheAmazonPhotosLink) {
  SheetFixture f;
  // Picking p1 explicitly gives exactly one Amazon Photos entry, so the sentence uses the
  // singular.
  f.open({"Photos/p1.heic", "Photos/a.jpg"});
  EXPECT_TRUE(f.showsText("1 photo is in Amazon Photos."));

  auto* link = f.sheet->findChild<LinkButton*>();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), "Open Amazon Photos");
  // Created before the click, so the link's URL goes to the catcher.
  WebURLCatcher browser;
  QTest::mouseClick(link, Qt::LeftButton);
  ASSERT_EQ(browser.opened.size(), 1);
  EXPECT_EQ(browser.opened[0], QUrl("https://www.amazon.com/photos"));
}

TEST(RestoreSheet, EscapeAndTheCloseButtonCloseOnce) {
  // Escape and closing the window both call the close callback once and send nothing.
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "window close");
    SheetFixture f;
    f.open({"Photos/"});
    if (escape)
      f.press(Qt::Key_Escape);
    else
      f.sheet->close();
    EXPECT_EQ(f.closes, 1);
    EXPECT_FALSE(f.sheet->isVisible());
    EXPECT_TRUE(f.fake->restoreRequests().empty());
  }
}

TEST(RestoreSheet, CancelWhileTheRequestIsOnItsWay) {
  // The sheet stays in memory after closing: none of it follows the answer.
  {
    SheetFixture f;
    f.open({"Photos/"});
    f.service->hold(Operation::requestRestore);
    QTest::mouseClick(f.sheet->requestButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return f.service->waiting(Operation::requestRestore) == 1; }));
    // Cancel closes at once, without waiting for the answer.
    QTest::mouseClick(f.sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(f.closes, 1);
    f.service->release(Operation::requestRestore);
    ASSERT_TRUE(test::processEventsUntil([&] { return f.restores.pending().size() == 1; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.model->requested(); }));
    // The closed sheet keeps its in-flight look even though the model went on to be accepted.
    EXPECT_FALSE(f.sheet->cancelButton()->isHidden());
    EXPECT_TRUE(f.sheet->doneButton()->isHidden());
    EXPECT_NE(f.sheet->tierCard(RestoreTierUI::economy), nullptr);
    EXPECT_EQ(f.closes, 1);
  }
  // The page drops model and sheet on closing, as the archive detail does: the tracker alone
  // records the accepted request.
  {
    SheetFixture f;
    f.open({"Photos/"});
    f.service->hold(Operation::requestRestore);
    QTest::mouseClick(f.sheet->requestButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return f.service->waiting(Operation::requestRestore) == 1; }));
    // Escape, then drop the sheet before the model it refers to.
    f.press(Qt::Key_Escape);
    f.sheet.reset();
    f.model.reset();
    f.service->release(Operation::requestRestore);
    ASSERT_TRUE(test::processEventsUntil([&] { return f.restores.pending().size() == 1; }));
    // Photos/ picks a.jpg and b.jpg; the tracker records them even though no sheet or model is
    // left.
    EXPECT_EQ(f.restores.pending()[0].paths, (std::vector<std::string>{"Photos/a.jpg", "Photos/b.jpg"}));
  }
}

TEST(RestoreSheetGallery, EveryState) {
  // Each shot gets a fresh fixture, runs `prepare`, and then saves the sheet as it is.
  auto shot = [](const std::set<std::string>& paths, const char* name, auto prepare) {
    SheetFixture f;
    f.open(paths);
    prepare(f);
    test::saveGalleryShots(*f.sheet, name);
  };
  shot({"Photos/", "Docs/"}, "restore-economy", [](SheetFixture&) {});
  shot({"Photos/"}, "restore-standard",
       [](SheetFixture& f) { QTest::mouseClick(f.sheet->tierCard(RestoreTierUI::standard), Qt::LeftButton); });
  shot({"Docs/d.txt"}, "restore-nothing-stored", [](SheetFixture&) {});
  shot({"Videos/c.mov", "Photos/p1.heic"}, "restore-over-allowance", [](SheetFixture&) {});
  shot({"Photos/"}, "restore-error", [](SheetFixture& f) {
    f.fake->setRestoreError(std::make_exception_ptr(FakeError("no network")));
    QTest::mouseClick(f.sheet->requestButton(), Qt::LeftButton);
    // The wait's result is not checked; the shot is taken either way.
    test::processEventsUntil([&] { return f.model->error().has_value() && !f.model->isRequesting(); });
  });
  shot({"Photos/"}, "restore-accepted", [](SheetFixture& f) {
    QTest::mouseClick(f.sheet->requestButton(), Qt::LeftButton);
    test::processEventsUntil([&] { return f.model->requested(); });
  });
  // Reaches the accepted state by key, so the shot shows Done with its focus ring, as the Return
  // test checks.
  shot({"Photos/"}, "restore-accepted-by-key", [](SheetFixture& f) {
    f.sheet->tierCard(RestoreTierUI::economy)->setFocus();
    f.press(Qt::Key_Return);
    test::processEventsUntil([&] { return f.model->requested(); });
  });
}

}  // namespace
}  // namespace zephalt

#include "RestoreSheetTests.moc"
