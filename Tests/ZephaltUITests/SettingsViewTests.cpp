// The settings page and the delete sheet on the offscreen platform, driven by clicks and keys:
// the switch and its wizard, the stepper, the spending alert, the buttons a running operation
// disables, the Advanced card, and a deletion from the row's button to the row's disappearance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "SettingsTesting.h"
#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Demo/DemoFolder.h"
#include "ZephaltUI/Demo/DemoStart.h"
#include "ZephaltUI/Settings/DeleteSheet.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Settings/SettingsHost.h"
#include "ZephaltUI/Settings/SettingsView.h"
#include "ZephaltUI/Settings/Stepper.h"
#include "ZephaltUI/Settings/ToggleSwitch.h"
#include "ZephaltUI/Wizard/ErrorNote.h"
#include "ZephaltUI/Wizard/WizardDialog.h"
#include "ZephaltUI/Wizard/WizardView.h"
#include "ZephaltUIBaseTests/DemoTesting.h"

namespace zephalt {
namespace {

using test::archive;
using test::Gate;
using test::OpenAtEnd;
using test::processEventsUntil;
using test::utc;

/// The application's side of the page: the fixture's store, service and probe, and a count of
/// refreshes.
class FakeHost final : public SettingsHost {
 public:
  // Hands the page the fixture's objects, so the page's operations go through the gated service
  // and the tests can hold them.
  explicit FakeHost(test::SettingsFixture& fixture) : fixture_(fixture) {}
  std::shared_ptr<LocalStore> store() const override { return fixture_.store; }
  std::shared_ptr<StorageService> service() const override { return fixture_.gated; }
  std::shared_ptr<AmazonPhotosHelper> amazon() const override { return fixture_.amazon; }
  // Counts the page's requests to refresh the rest of the application; tests check when closing a
  // sheet or wizard asks for one.
  void refresh() override { ++refreshes; }

  int refreshes = 0;

 private:
  // A reference: the fixture is declared before the host in SettingsViewTest, so it is built first
  // and destroyed last.
  test::SettingsFixture& fixture_;
};

class SettingsViewTest : public ::testing::Test {
 protected:
  // The model is built in SetUp. Tests that store different settings make it again before they
  // call makePage.
  void SetUp() override { model = fixture.make(); }

  // The page is shown at 900 by 1400, so visibility checks and layout sizes mean something.
  std::unique_ptr<SettingsView> makePage() {
    auto page = std::make_unique<SettingsView>(*model, host);
    page->resize(900, 1400);
    page->show();
    return page;
  }

  /// Opens the Advanced card and lays the page out again.
  static void expandAdvanced(SettingsView& page) {
    // Events are processed so the expanded card's layout takes effect before any geometry or
    // visibility check.
    page.advanced()->setExpanded(true);
    QCoreApplication::processEvents();
  }

  /// Deletes what was left for deferred deletion.
  static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  /// The delete button of the archive `id`; null when it has no row.
  static QPushButton* deleteButton(const SettingsView& page, const std::string& id) {
    // Rows are found through their object names, which have the form "delete:" followed by the
    // archive id.
    for (QPushButton* button : page.deleteButtons()) {
      if (button->objectName() == QString::fromStdString("delete:" + id)) return button;
    }
    return nullptr;
  }

  static std::vector<std::string> rowIDs(const SettingsView& page) {
    std::vector<std::string> ids;
    // mid(7) drops the seven-character "delete:" prefix, so "delete:a" gives "a".
    for (QPushButton* button : page.deleteButtons()) ids.push_back(button->objectName().mid(7).toStdString());
    return ids;
  }

  // Members are destroyed in reverse order, so the model goes first, then the host, then the
  // fixture it refers to.
  test::SettingsFixture fixture;
  FakeHost host{fixture};
  std::unique_ptr<SettingsModel> model;
};

// MARK: The Amazon Photos switch

TEST_F(SettingsViewTest, TurningTheSwitchOnAsksForTheWizardAndSnapsBack) {
  auto page = makePage();
  // A click asks for the wizard. The switch shows unchecked again because the model keeps the
  // pathway off until setup ends.
  QTest::mouseClick(page->pathwaySwitch(), Qt::LeftButton);
  EXPECT_TRUE(model->needsAmazonSetup());
  EXPECT_FALSE(page->pathwaySwitch()->isChecked());
  ASSERT_NE(page->amazonWizard(), nullptr);
  // The page opens the wizard in Amazon-only mode.
  EXPECT_EQ(page->amazonWizard()->mode(), WizardModel::Mode::amazonOnly);
}

TEST_F(SettingsViewTest, TurningTheSwitchOffShowsTheNote) {
  AppSettings settings;
  settings.amazonPathwayOn = true;
  fixture.store->setSettings(settings);
  model = fixture.make();
  auto page = makePage();
  ASSERT_TRUE(page->pathwaySwitch()->isChecked());
  // Space toggles the focused switch, which is the keyboard route to turning it off.
  QTest::keyClick(page->pathwaySwitch(), Qt::Key_Space);
  EXPECT_FALSE(page->pathwaySwitch()->isChecked());
  EXPECT_FALSE(fixture.store->settings().amazonPathwayOn);
  // Turning off opens no wizard.
  EXPECT_EQ(page->amazonWizard(), nullptr);
  auto* note = page->findChild<Note*>();
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), QString::fromUtf8(SettingsModel::pathwayOffMessage.data()));
}

TEST_F(SettingsViewTest, AWizardAlreadyAskedForWhenThePageIsMadeIsNotOpened) {
  // The wizard is requested before the page exists; the new page does not open it.
  model->setPathway(true);
  auto page = makePage();
  EXPECT_EQ(page->amazonWizard(), nullptr);
}

TEST_F(SettingsViewTest, TheWizardOpensInAWindowModalDialogThatCancelsOrFinishes) {
  auto page = makePage();
  // Escape closes it as cancelled: nothing stored, the switch stays off.
  QTest::mouseClick(page->pathwaySwitch(), Qt::LeftButton);
  // A QPointer becomes null when the dialog is deleted, which lets the test see its deferred
  // deletion.
  QPointer<QWidget> dialog = page->wizardDialog();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  // Escape goes to the dialog's focused widget when it has one, as a real key press would.
  QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Escape);
  EXPECT_EQ(page->amazonWizard(), nullptr);
  EXPECT_EQ(page->wizardDialog(), nullptr);
  // Deferred deletes are run so that the closed dialog is really destroyed.
  runDeferredDeletes();
  EXPECT_TRUE(dialog.isNull());
  EXPECT_FALSE(model->needsAmazonSetup());
  EXPECT_FALSE(page->pathwaySwitch()->isChecked());
  // A cancelled wizard asks for no refresh.
  EXPECT_EQ(host.refreshes, 0);

  // Again, through to the done page: finishing stores the pathway on.
  QTest::mouseClick(page->pathwaySwitch(), Qt::LeftButton);
  auto* wizard = qobject_cast<WizardDialog*>(page->wizardDialog());
  ASSERT_TRUE(wizard);
  WizardModel* amazonWizard = page->amazonWizard();
  ASSERT_TRUE(amazonWizard);
  // These three calls give the wizard what it needs to reach the done step.
  amazonWizard->setHasPrime(true);
  amazonWizard->writeTestPhoto();
  amazonWizard->setTestPhotoConfirmed(true);
  QTest::mouseClick(wizard->view()->continueButton(), Qt::LeftButton);
  ASSERT_EQ(amazonWizard->step(), WizardModel::Step::done);
  // The second Continue press on the done page finishes the wizard and stores the pathway on.
  QTest::mouseClick(wizard->view()->continueButton(), Qt::LeftButton);
  EXPECT_EQ(page->amazonWizard(), nullptr);
  EXPECT_TRUE(fixture.store->settings().amazonPathwayOn);
  EXPECT_TRUE(page->pathwaySwitch()->isChecked());
  // A finished wizard asks for exactly one refresh.
  EXPECT_EQ(host.refreshes, 1);
  runDeferredDeletes();
}

// MARK: Thawed days

TEST_F(SettingsViewTest, StepperStaysWithinItsBoundsAndLabelsTheDays) {
  auto page = makePage();
  Stepper* stepper = page->restoreDaysStepper();
  // The stepper starts at the default of 3 days.
  EXPECT_EQ(stepper->value(), 3);
  EXPECT_EQ(page->restoreDaysLabel(), "Keep thawed files ready for 3 days");
  // Six clicks from 3, but four reach 7; the two extra clicks prove the value stops at 7.
  for (int i = 0; i < 6; ++i) QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(7, 3));
  EXPECT_EQ(fixture.store->settings().restoreDays, 7);
  EXPECT_FALSE(stepper->canStepUp());
  EXPECT_EQ(page->restoreDaysLabel(), "Keep thawed files ready for 7 days");
  // Nine Down presses from 7, but six reach 1; the three extra presses prove the value stops at 1.
  for (int i = 0; i < 9; ++i) QTest::keyClick(stepper, Qt::Key_Down);
  EXPECT_EQ(fixture.store->settings().restoreDays, 1);
  EXPECT_FALSE(stepper->canStepDown());
  // One day uses the singular "day".
  EXPECT_EQ(page->restoreDaysLabel(), "Keep thawed files ready for 1 day");
  EXPECT_EQ(page->restoreDaysHelp(),
            "Keeping 100 GB of thawed files ready for 1 day costs about $0.08. Fewer days costs less.");
}

TEST_F(SettingsViewTest, TheDaysFollowTheStoreWhenThePageIsShown) {
  auto page = makePage();
  // Changing the model behind a shown page; hiding and showing it again must pick up the new
  // value.
  model->setRestoreDays(5);
  page->hide();
  page->show();
  EXPECT_EQ(page->restoreDaysStepper()->value(), 5);
  EXPECT_EQ(page->restoreDaysHelp(),
            "Keeping 100 GB of thawed files ready for 5 days costs about $0.38. Fewer days costs less.");
}

// MARK: Spending alert and new sign-in

TEST_F(SettingsViewTest, TheAlertFieldEditsTheModelAndReturnDoesNothingMore) {
  auto page = makePage();
  // The field starts from the stored budget text.
  EXPECT_EQ(page->budgetField()->text(), "5");
  page->budgetField()->clear();
  QTest::keyClicks(page->budgetField(), "$12.50");
  EXPECT_EQ(model->budgetText(), "$12.50");
  // Return in the field saves nothing: only the button starts a budget change.
  QTest::keyClick(page->budgetField(), Qt::Key_Return);
  // Posted events are delivered, so a queued save would have reached the fake before the check.
  test::flushPostedEvents();
  EXPECT_TRUE(fixture.fake->budgets().empty());

  QTest::mouseClick(page->changeAlertButton(), Qt::LeftButton);
  processEventsUntil([&] { return !model->isWorking(); });
  auto* badge = page->findChild<StatusBadge*>();
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(badge->isVisible());
  page->budgetField()->clear();
  QTest::keyClicks(page->budgetField(), "0");
  EXPECT_TRUE(badge->isVisible());  // editing keeps the badge until the next press
  QTest::mouseClick(page->changeAlertButton(), Qt::LeftButton);
  // The badge hides as soon as the button is pressed. The refused "0" never starts work, so its
  // error is already shown too.
  EXPECT_FALSE(badge->isVisible());
  auto* error = page->findChild<ErrorNote*>();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QString::fromUtf8(SettingsModel::budgetUnreadableMessage.data()));
}

TEST_F(SettingsViewTest, WhileWorkingExactlyTheTwoOperationButtonsAreDisabled) {
  fixture.store->save(archive("a", "Photos", utc(2025, 1, 1)));
  auto page = makePage();
  expandAdvanced(*page);
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  fixture.gated->hold(gate);

  QTest::mouseClick(page->signInAgainButton(), Qt::LeftButton);
  // The sign-in is now blocked at the gate, so the page is in its working state.
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  std::vector<QWidget*> disabled;
  // Every descendant is checked, so the test fails if anything beyond the two operation buttons is
  // disabled.
  for (QWidget* widget : page->findChildren<QWidget*>()) {
    if (!widget->isEnabled()) disabled.push_back(widget);
  }
  EXPECT_EQ(disabled, (std::vector<QWidget*>{page->changeAlertButton(), page->signInAgainButton()}));
  // Delete rows stay usable while an operation runs.
  EXPECT_TRUE(deleteButton(*page, "a")->isEnabled());

  gate->open();
  processEventsUntil([&] { return !model->isWorking(); });
  EXPECT_TRUE(page->changeAlertButton()->isEnabled());
  EXPECT_TRUE(page->signInAgainButton()->isEnabled());
}

TEST_F(SettingsViewTest, SignInAgainWithAnotherAccountShowsItsText) {
  // The reconnect fails with another account, so the page must show that error's own text.
  fixture.fake->setReconnectError(std::make_exception_ptr(DifferentAccount()));
  auto page = makePage();
  expandAdvanced(*page);
  QTest::mouseClick(page->signInAgainButton(), Qt::LeftButton);
  processEventsUntil([&] { return !model->isWorking(); });
  const auto helps = page->findChildren<Help*>();
  // Any visible Help carrying the different-account text counts, wherever it sits on the page.
  const bool shown = std::any_of(helps.begin(), helps.end(), [](Help* help) {
    return help->isVisible() && help->text() == QString::fromUtf8(DifferentAccount::message.data());
  });
  EXPECT_TRUE(shown);
}

// MARK: Layout

TEST_F(SettingsViewTest, TheColumnIsAtMost820WideAndCentredWhateverItShows) {
  // The sign-in attempt will fail and show a message beside the button, which the layout must fit.
  fixture.fake->setReconnectError(std::make_exception_ptr(DifferentAccount()));
  const struct {
    int pageWidth;
    int columnWidth;
  } cases[] = {
      {560, 560 - 2 * 28},  // the width less the padding; texts wrap
      {1300, 820},          // the maximum, centred
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageWidth);
    AppSettings settings;
    settings.amazonPathwayOn = true;  // the switch turned off shows its note
    fixture.store->setSettings(settings);
    model = fixture.make();
    auto page = makePage();
    // The page is resized after makePage shows it, so each case lays out at its own width.
    page->resize(c.pageWidth, 3000);  // tall enough for no scroll bar
    expandAdvanced(*page);
    const auto expectColumn = [&] {
      QCoreApplication::processEvents();
      const QRect column(page->column()->mapTo(page.get(), QPoint()), page->column()->size());
      EXPECT_EQ(column.width(), c.columnWidth);
      EXPECT_EQ(column.left(), (c.pageWidth - c.columnWidth) / 2);
      // Every card as tall as its content at that width, wrapped lines included.
      for (QWidget* part : page->column()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Cards that wrap are measured at their actual width; others by their size hint.
        const int needed = part->hasHeightForWidth() ? part->heightForWidth(part->width()) : part->sizeHint().height();
        EXPECT_GE(part->height(), needed) << part->metaObject()->className() << " at " << part->y();
      }
    };
    QPushButton* signIn = page->signInAgainButton();
    const auto expectOwnWidth = [&] {
      QCoreApplication::processEvents();
      // The button keeps its own preferred width and is not stretched across the column.
      EXPECT_EQ(signIn->width(), signIn->sizeHint().width());
    };
    expectColumn();
    expectOwnWidth();

    // Space turns the switch off, so the off note appears in the column.
    QTest::keyClick(page->pathwaySwitch(), Qt::Key_Space);  // the Amazon Photos note appears
    ASSERT_TRUE(page->findChild<Note*>()->isVisible());
    expectColumn();

    // Clicking sign in again puts the different-account message beside the button.
    QTest::mouseClick(signIn, Qt::LeftButton);  // a message beside "Sign in again"
    ASSERT_TRUE(processEventsUntil([&] { return model->signInMessage().has_value(); }));
    expectColumn();
    expectOwnWidth();
  }
}

// MARK: Advanced

TEST_F(SettingsViewTest, AdvancedStartsCollapsedOnEveryNewPage) {
  auto page = makePage();
  EXPECT_FALSE(page->advanced()->isExpanded());
  EXPECT_FALSE(page->advanced()->content()->isVisible());
  // A click on the header opens the card.
  QTest::mouseClick(page->advanced()->header(), Qt::LeftButton);
  EXPECT_TRUE(page->advanced()->content()->isVisible());
  // The new page starts collapsed although the last one was left open, so the open state is not
  // kept between pages.
  page = makePage();
  EXPECT_FALSE(page->advanced()->isExpanded());
}

TEST_F(SettingsViewTest, BucketAndRegion) {
  auto page = makePage();
  // With nothing set up, the bucket shows a placeholder and the region its default.
  EXPECT_EQ(page->bucketText(), "Not set up yet");
  EXPECT_EQ(page->regionText(), "us-east-1");
  AppSettings settings;
  settings.bucket = "zephalt-123-demo";
  settings.region = "eu-west-1";
  fixture.store->setSettings(settings);
  // reload picks up settings stored after the page was built.
  page->reload();
  EXPECT_EQ(page->bucketText(), "zephalt-123-demo");
  EXPECT_EQ(page->regionText(), "eu-west-1");
}

TEST_F(SettingsViewTest, RowsForDeletableArchivesOnlyRebuiltOnShow) {
  auto noObjects = archive("photos-only", "Photos only", utc(2025, 1, 3), "/p", {});
  auto deleted = archive("deleted", "Deleted", utc(2025, 1, 4));
  deleted.objects[0].deletedAt = utc(2025, 2, 1);
  for (const auto& record :
       {archive("old", "Old", utc(2025, 1, 1)), archive("new", "New", utc(2025, 1, 2)), noObjects, deleted})
    fixture.store->save(record);
  auto page = makePage();
  // Newest first. The archive with no objects and the fully deleted one get no rows.
  EXPECT_EQ(rowIDs(*page), (std::vector<std::string>{"new", "old"}));
  fixture.store->save(archive("newest", "Newest", utc(2025, 3, 1)));
  // Saving while the page is shown does not rebuild the rows.
  EXPECT_EQ(rowIDs(*page), (std::vector<std::string>{"new", "old"}));
  page->hide();
  page->show();
  // A new showing rebuilds the rows, with the new archive first.
  EXPECT_EQ(rowIDs(*page), (std::vector<std::string>{"newest", "new", "old"}));
}

TEST_F(SettingsViewTest, AVisitReadsTheStoreOnceAndEachLaterShowingAgain) {
  fixture.store->save(archive("a", "Old", utc(2025, 1, 1)));
  // Built directly rather than through makePage, so the rows come from construction before any
  // showing.
  SettingsView page(*model, host);
  ASSERT_EQ(page.deleteButtons().size(), 1u);
  const QPointer<QPushButton> made = page.deleteButtons()[0];
  fixture.store->save(archive("b", "New", utc(2025, 2, 1)));
  page.show();
  EXPECT_EQ(page.deleteButtons(), std::vector<QPushButton*>{made.data()});  // not read a second time
  page.hide();
  page.show();
  // Read again: the new archive has its row, and the one already shown keeps its own.
  ASSERT_EQ(page.deleteButtons().size(), 2u);
  // The newer "b" comes first, and the button made earlier is reused for "a" at index 1.
  EXPECT_EQ(page.deleteButtons()[1], made.data());
}

// MARK: Deletion

TEST_F(SettingsViewTest, DeletionEndToEnd) {
  fixture.store->save(archive("a", "Photos 2019", utc(2025, 1, 1)));
  fixture.store->save(archive("b", "Thesis", utc(2025, 1, 2)));
  auto page = makePage();
  expandAdvanced(*page);
  QTest::mouseClick(deleteButton(*page, "a"), Qt::LeftButton);
  DeleteSheet* sheet = page->deleteSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->model().record().id, "a");
  // The missing-file count must finish before the delete button can be enabled.
  test::SettingsFixture::countMissing(sheet->model());

  // Different case, extra spaces and a prefix all leave delete disabled; only the exact name is
  // accepted.
  for (const char* typed : {"photos 2019", " Photos 2019", "Photos 2019 ", "PHOTOS 2019", "Photos 201"}) {
    sheet->nameField()->clear();
    QTest::keyClicks(sheet->nameField(), typed);
    EXPECT_FALSE(sheet->deleteButton()->isEnabled()) << typed;
  }
  sheet->nameField()->clear();
  QTest::keyClicks(sheet->nameField(), "Photos 2019");
  EXPECT_TRUE(sheet->deleteButton()->isEnabled());
  // With no default button, Return in the name field does not start the deletion.
  QTest::keyClick(sheet->nameField(), Qt::Key_Return);
  test::flushPostedEvents();
  EXPECT_TRUE(fixture.fake->deletedArchiveIDs().empty());
  EXPECT_FALSE(sheet->model().isDeleting());
  EXPECT_TRUE(sheet->isVisible());

  QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
  // Once deleted, the sheet shows only Done, and Done is the default button.
  ASSERT_TRUE(processEventsUntil([&] { return sheet->model().deleted(); }));
  EXPECT_FALSE(sheet->nameField()->isVisible());
  EXPECT_FALSE(sheet->cancelButton()->isVisible());
  EXPECT_FALSE(sheet->deleteButton()->isVisible());
  EXPECT_TRUE(sheet->doneButton()->isVisible());
  EXPECT_TRUE(sheet->doneButton()->isDefault());
  EXPECT_EQ(rowIDs(*page), (std::vector<std::string>{"b", "a"}));  // until the sheet closes

  // Return now presses the default Done button and closes the sheet.
  QTest::keyClick(sheet, Qt::Key_Return);
  EXPECT_EQ(page->deleteSheet(), nullptr);
  EXPECT_EQ(host.refreshes, 1);
  // The deleted archive's row goes only once the sheet has closed.
  EXPECT_EQ(rowIDs(*page), std::vector<std::string>{"b"});
  EXPECT_EQ(fixture.fake->deletedArchiveIDs(), std::vector<std::string>{"a"});
}

TEST_F(SettingsViewTest, TheSheetShowsWhatItKnowsAndAddsTheMissingFilesOnceCounted) {
  // Three files whose folder is gone, and a later archive built on this one.
  auto base = archive("a", "Photos", utc(2025, 1, 1), (fixture.folder / "gone").string(), {"x", "y", "z"});
  auto later = archive("b", "Later", utc(2025, 2, 1));
  later.previousArchiveID = "a";
  fixture.store->save(base);
  fixture.store->save(later);
  // The clock is moved before the page is built so the sheet's charge uses 1 March.
  fixture.clock.set(utc(2025, 3, 1));
  auto page = makePage();
  QTest::mouseClick(deleteButton(*page, "a"), Qt::LeftButton);
  DeleteSheet* sheet = page->deleteSheet();
  ASSERT_NE(sheet, nullptr);
  // Collects the texts of the notes the sheet would show, in their order within the sheet.
  const auto notes = [&] {
    std::vector<std::string> texts;
    for (const Note* note : sheet->findChildren<Note*>())
      if (note->isVisibleTo(sheet)) texts.push_back(note->text().toStdString());
    return texts;
  };
  const std::string dependent =
      "\"Later\" only stored what changed after this archive. Its other files live here, so deleting this removes "
      "them from storage too.";
  // 3 GiB at 0.000033 a GiB-day for the 121 days left of 180: $0.011979.
  const std::string charge =
      "Deleting now still costs $0.01, because Amazon charges for 6 months of storage even if you delete sooner.";
  // Typing the exact name while the count is still running.
  QTest::keyClicks(sheet->nameField(), "Photos");
  EXPECT_TRUE(sheet->model().isCounting());
  EXPECT_EQ(notes(), (std::vector<std::string>{dependent, charge}));
  // Delete stays disabled until the count ends, even with the right name typed.
  EXPECT_FALSE(sheet->deleteButton()->isEnabled());

  test::SettingsFixture::countMissing(sheet->model());
  // Once counted, the missing-files note comes before the other two notes.
  EXPECT_EQ(notes(),
            (std::vector<std::string>{
                "3 files from this archive aren't on this computer anymore. After deleting, there's no other copy.",
                dependent, charge}));
  EXPECT_TRUE(sheet->deleteButton()->isEnabled());
  // The sheet has grown tall enough for all the notes at its fixed width.
  EXPECT_GE(sheet->height(), sheet->layout()->totalHeightForWidth(DeleteSheet::sheetWidth));
}

TEST(DeleteSheetFigures, TheSameAsBeforeForTheGalleryAndDemoStores) {
  // What the sheet said when it counted the missing files before it was shown, for every
  // archive with a "Delete…" row: its warnings and its charge, once the count is in.
  const auto sheetNotes = [](const std::shared_ptr<LocalStore>& store, Date now) {
    // A plain fake service and a fixed clock; only the sheets' notes matter here.
    SettingsModel settings(store, std::make_shared<FakeStorageService>(), PriceTable::usEast1(), [now] { return now; });
    std::vector<std::string> lines;
    for (const auto& record : settings.deletableArchives()) {
      // The empty callback is the close action the sheet takes; these sheets are never closed.
      DeleteSheet sheet(settings.deleteModel(record->id), [] {});
      // The count finishes before the notes are read, so each sheet's missing-files note is
      // included.
      test::SettingsFixture::countMissing(sheet.model());
      lines.push_back(record->id + ":");
      for (const Note* note : sheet.findChildren<Note*>())
        if (note->isVisibleTo(&sheet)) lines.push_back(note->text().toStdString());
    }
    return lines;
  };
  const std::string missingTail =
      " from this archive aren't on this computer anymore. After deleting, there's no other copy.";
  const std::string chargeTail = ", because Amazon charges for 6 months of storage even if you delete sooner.";
  const std::string nothing = "Deleting now costs nothing. These files are past their 6-month minimum.";

  // The gallery's: a source folder that is gone, and a later archive built on this one.
  test::SettingsFixture fixture;
  fixture.saveArchivesWithAGoneFolder();
  // The later archive is listed first because it is newer. Its single file, "/nowhere/a.txt", is
  // missing too, and its charge falls below a cent.
  EXPECT_EQ(sheetNotes(fixture.store, utc(2025, 4, 1)),
            (std::vector<std::string>{
                "20250301-093000-ffffff:",
                "1 file from this archive isn't on this computer anymore. After deleting, there's no other copy.",
                "Deleting now still costs less than $0.01" + chargeTail,
                "20250110-093000-a1b2c3:", "1,234 files" + missingTail,
                "\"Photos 2019\" only stored what changed after this archive. Its other files live here, so deleting "
                "this removes them from storage too.",
                "Deleting now still costs $4.03" + chargeTail}));

  test::DemoSandbox sandbox;
  const Date seeded = utc(2026, 7, 14, 9, 30, 5, 250'000);
  const Demo::Start demo = Demo::start({"zephalt", "--demo"}, Demo::locate(), seeded);
  EXPECT_EQ(
      sheetNotes(demo.store, seeded),
      (std::vector<std::string>{"demo-wedding:", "6 files" + missingTail, "Deleting now still costs $0.03" + chargeTail,
                                "demo-family:", "65 files" + missingTail, "Deleting now still costs $0.10" + chargeTail,
                                "demo-clients:", "49 files" + missingTail, nothing}));
  // 49 days later the remaining minimum is shorter, so the wedding and family charges fall. The
  // clients archive is already past its minimum and costs nothing.
  EXPECT_EQ(
      sheetNotes(demo.store, seeded + std::chrono::days(49)),
      (std::vector<std::string>{"demo-wedding:", "6 files" + missingTail, "Deleting now still costs $0.02" + chargeTail,
                                "demo-family:", "65 files" + missingTail, "Deleting now still costs $0.06" + chargeTail,
                                "demo-clients:", "49 files" + missingTail, nothing}));
}

TEST_F(SettingsViewTest, NoButtonIsDefaultBeforeTheDeletion) {
  fixture.store->save(archive("a", "Photos", utc(2025, 1, 1)));
  auto page = makePage();
  QTest::mouseClick(deleteButton(*page, "a"), Qt::LeftButton);
  DeleteSheet* sheet = page->deleteSheet();
  ASSERT_NE(sheet, nullptr);
  // No button is default or auto-default, so Return in the name field cannot trigger Delete or
  // Cancel.
  for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
  }
}

TEST_F(SettingsViewTest, EachSheetGivesTheFocusBackToItsControlWithTheRingAfterAKeyOnly) {
  fixture.store->save(archive("a", "Photos", utc(2025, 1, 1)));
  auto page = makePage();
  expandAdvanced(*page);
  // The page must be the active window before widgets in it can take focus.
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  struct Case {
    const char* sheet;
    std::function<QWidget*()> opener;
    std::function<QWidget*()> sheetShown;
    std::function<QPushButton*()> cancel;
  };
  SettingsView& view = *page;
  const Case cases[] = {
      {"delete", [&] { return deleteButton(view, "a"); }, [&] { return view.deleteSheet(); },
       [&] { return view.deleteSheet()->cancelButton(); }},
      {"Amazon Photos wizard", [&] { return view.pathwaySwitch(); }, [&] { return view.wizardDialog(); },
       [&] { return static_cast<WizardDialog*>(view.wizardDialog())->view()->cancelButton(); }},
  };
  for (const Case& c : cases) {
    for (const bool byKey : {true, false}) {
      SCOPED_TRACE(std::string(c.sheet) + (byKey ? ", Escape" : ", Cancel clicked"));
      QWidget* opener = c.opener();
      // Tab focus counts as keyboard focus, which is what makes the focus ring possible when focus
      // comes back.
      opener->setFocus(Qt::TabFocusReason);
      QTest::keyClick(opener, Qt::Key_Space);
      QWidget* sheet = c.sheetShown();
      ASSERT_NE(sheet, nullptr);
      // The sheet is activated so that Escape and the clicks reach it.
      QApplication::setActiveWindow(sheet);
      if (byKey) {
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Escape);
      } else {
        QTest::mouseClick(c.cancel(), Qt::LeftButton);
      }
      // The sheet is closed either way before focus is checked.
      ASSERT_EQ(c.sheetShown(), nullptr);
      runDeferredDeletes();
      QApplication::setActiveWindow(page.get());           // as the window manager does
      EXPECT_EQ(QApplication::focusWidget(), c.opener());  // the row is still the one that opened it
      // The ring comes back only when the sheet was closed by a key, not after a click.
      EXPECT_EQ(FocusRing::isShown(c.opener()), byKey);
    }
  }
}

TEST_F(SettingsViewTest, TheRowOfADeletedArchiveHandsTheFocusToItsNeighbour) {
  fixture.store->save(archive("a", "Photos", utc(2025, 1, 1)));
  fixture.store->save(archive("b", "Later", utc(2025, 2, 1)));
  auto page = makePage();
  expandAdvanced(*page);
  QApplication::setActiveWindow(page.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  ASSERT_EQ(rowIDs(*page), (std::vector<std::string>{"b", "a"}));
  deleteButton(*page, "a")->setFocus(Qt::TabFocusReason);
  // Space on the focused row opens the sheet, so the keyboard is recorded as the way it was
  // opened.
  QTest::keyClick(deleteButton(*page, "a"), Qt::Key_Space);
  DeleteSheet* sheet = page->deleteSheet();
  ASSERT_NE(sheet, nullptr);
  QApplication::setActiveWindow(sheet);
  test::SettingsFixture::countMissing(sheet->model());
  QTest::keyClicks(sheet->nameField(), "Photos");
  sheet->deleteButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(sheet->deleteButton(), Qt::Key_Return);
  ASSERT_TRUE(processEventsUntil([&] { return sheet->model().deleted(); }));
  // After the deletion, focus has moved to Done.
  ASSERT_TRUE(sheet->doneButton()->hasFocus());
  QTest::keyClick(sheet->doneButton(), Qt::Key_Return);
  ASSERT_EQ(page->deleteSheet(), nullptr);
  EXPECT_EQ(rowIDs(*page), std::vector<std::string>{"b"});
  QApplication::setActiveWindow(page.get());
  EXPECT_EQ(QApplication::focusWidget(), deleteButton(*page, "b"));  // the row before: none comes after
  // The ring is shown because the whole path was driven from the keyboard.
  EXPECT_TRUE(FocusRing::isShown(deleteButton(*page, "b")));
}

TEST_F(SettingsViewTest, CancelEscapeAndTheCloseButtonAllCloseTheSheet) {
  fixture.store->save(archive("a", "Photos", utc(2025, 1, 1)));
  auto page = makePage();
  // Three ways to close: the Cancel button, Escape in the name field, and closing the window
  // directly.
  const std::vector<std::function<void(DeleteSheet&)>> closers = {
      [](DeleteSheet& sheet) { QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton); },
      [](DeleteSheet& sheet) { QTest::keyClick(sheet.nameField(), Qt::Key_Escape); },
      [](DeleteSheet& sheet) { sheet.close(); },
  };
  int expectedRefreshes = 0;
  for (const auto& close : closers) {
    QTest::mouseClick(deleteButton(*page, "a"), Qt::LeftButton);
    QPointer<DeleteSheet> sheet = page->deleteSheet();
    ASSERT_NE(sheet, nullptr);
    close(*sheet);
    EXPECT_EQ(page->deleteSheet(), nullptr);
    // Each close asks for one refresh, even though nothing was deleted.
    EXPECT_EQ(host.refreshes, ++expectedRefreshes);
    runDeferredDeletes();
    // The closed sheet is destroyed once deferred deletes run.
    EXPECT_TRUE(sheet.isNull());
  }
  EXPECT_TRUE(fixture.fake->deletedArchiveIDs().empty());
  EXPECT_EQ(rowIDs(*page), std::vector<std::string>{"a"});
}

TEST_F(SettingsViewTest, AFailedDeletionShowsItsErrorAndAcceptsAnotherTry) {
  fixture.store->save(archive("a", "Photos", utc(2025, 1, 1)));
  // Every deletion fails, so the sheet must show the error and stay open.
  fixture.fake->setDeleteError(std::make_exception_ptr(DeleteIncomplete()));
  auto page = makePage();
  QTest::mouseClick(deleteButton(*page, "a"), Qt::LeftButton);
  DeleteSheet* sheet = page->deleteSheet();
  test::SettingsFixture::countMissing(sheet->model());
  QTest::keyClicks(sheet->nameField(), "Photos");
  QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
  processEventsUntil([&] { return !sheet->model().isDeleting(); });
  auto* error = sheet->findChild<ErrorNote*>();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QString::fromUtf8(DeleteIncomplete::message.data()));
  // The typed name is kept, so another try needs no retyping.
  EXPECT_EQ(sheet->nameField()->text(), "Photos");
  EXPECT_TRUE(sheet->deleteButton()->isEnabled());
}

TEST_F(SettingsViewTest, ClosingTheSheetMidDeletionStillStampsTheCatalog) {
  fixture.store->save(archive("a", "Photos", utc(2025, 1, 1)));
  auto gate = std::make_shared<Gate>();
  OpenAtEnd openAtEnd{gate};
  fixture.gated->hold(gate);
  auto page = makePage();
  QTest::mouseClick(deleteButton(*page, "a"), Qt::LeftButton);
  DeleteSheet* sheet = page->deleteSheet();
  test::SettingsFixture::countMissing(sheet->model());
  QTest::keyClicks(sheet->nameField(), "Photos");
  QTest::mouseClick(sheet->deleteButton(), Qt::LeftButton);
  // The deletion is blocked at the gate while the sheet is closed under it.
  ASSERT_TRUE(processEventsUntil([&] { return gate->arrivals() == 1; }));
  QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
  // Nothing has been deleted yet, so the row stays.
  EXPECT_EQ(rowIDs(*page), std::vector<std::string>{"a"});
  gate->open();
  // After the gate opens, the stored record loses its last live object although the sheet is gone.
  ASSERT_TRUE(processEventsUntil([&] { return !hasLiveObject(fixture.store->archives().at(0)); }));
  page->reload();
  // The reloaded page no longer lists the archive.
  EXPECT_TRUE(rowIDs(*page).empty());
}

}  // namespace
}  // namespace zephalt
