// Renders the settings page and the delete sheet in their states, in both appearances, as PNGs
// under the build folder (gallery/settings-*.png, gallery/delete-sheet-*.png) for a person to
// look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include "GalleryShots.h"
#include "SettingsTesting.h"
#include "WidgetTesting.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Settings/DeleteSheet.h"
#include "ZephaltUI/Settings/DisclosureGroup.h"
#include "ZephaltUI/Settings/SettingsHost.h"
#include "ZephaltUI/Settings/SettingsView.h"

namespace zephalt {
namespace {

using namespace std::chrono_literals;
using test::archive;
using test::processEventsUntil;
using test::utc;

class GalleryHost final : public SettingsHost {
 public:
  explicit GalleryHost(test::SettingsFixture& fixture) : fixture_(fixture) {}
  std::shared_ptr<LocalStore> store() const override { return fixture_.store; }
  std::shared_ptr<StorageService> service() const override { return fixture_.gated; }
  std::shared_ptr<AmazonPhotosHelper> amazon() const override { return fixture_.amazon; }
  void refresh() override {}

 private:
  test::SettingsFixture& fixture_;
};

class SettingsGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings settings;
    settings.bucket = "zephalt-123456789012-demo01";
    settings.restoreDays = 2;
    fixture.store->setSettings(settings);
    fixture.store->save(archive("20250110-093000-a1b2c3", "Photos 2019", utc(2025, 1, 10)));
    fixture.store->save(archive("20250302-141500-d4e5f6", "Thesis drafts", utc(2025, 3, 2)));
    fixture.store->save(
        archive("20250511-080000-0a1b2c", "A folder with a rather long name from an old drive", utc(2025, 5, 11)));
    model = fixture.make();
  }

  /// The whole page at `width`, as tall as its content.
  static QImage renderPage(SettingsView& page, int width) {
    page.resize(width, 4000);
    page.show();
    QCoreApplication::processEvents();
    QWidget* content = page.scrollArea()->widget();
    page.resize(width, content->heightForWidth(width) + 2);
    QCoreApplication::processEvents();
    return test::renderOver(page, Qt::magenta, 2);
  }

  static QImage renderSheet(DeleteSheet& sheet) {
    sheet.show();
    QCoreApplication::processEvents();
    sheet.adjustSize();
    return test::renderOver(sheet, Qt::magenta, 2);
  }

  /// The sheet as it first shows, before its count of missing files is in: drawn without letting
  /// the event loop deliver the count (showing lays it out).
  static QImage renderCounting(DeleteSheet& sheet) {
    sheet.show();
    sheet.adjustSize();
    EXPECT_TRUE(sheet.model().isCounting());
    return test::renderOver(sheet, Qt::magenta, 2);
  }

  test::SettingsFixture fixture;
  GalleryHost host{fixture};
  std::unique_ptr<SettingsModel> model;
};

TEST_F(SettingsGallery, PageWithEveryMessage) {
  AppSettings settings = fixture.store->settings();
  settings.amazonPathwayOn = true;
  fixture.store->setSettings(settings);
  model = fixture.make();
  model->setPathway(false);
  model->setBudgetText("2,50");
  model->saveBudget();
  fixture.fake->setReconnectError(std::make_exception_ptr(DifferentAccount()));
  model->signInAgain();
  processEventsUntil([&] { return !model->isWorking(); });

  for (const Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    SettingsView page(*model, host);
    page.advanced()->setExpanded(true);
    const QImage image = renderPage(page, 900);
    test::saveGalleryImage(page, image, "settings-messages", appearance);
    EXPECT_TRUE(test::colorNear(test::pixel(image, 4, 4), zpBackground.resolved(appearance), 0));
  }
  test::useAppearance(Appearance::light);
}

TEST_F(SettingsGallery, PageAfterSuccesses) {
  model->setPathway(true);
  WizardModel(fixture.store, fixture.fake, fixture.amazon, WizardModel::Mode::amazonOnly).finish();
  model->amazonSetupEnded();
  model->setBudgetText("$ 12.50");
  model->saveBudget();
  processEventsUntil([&] { return !model->isWorking(); });
  model->signInAgain();
  processEventsUntil([&] { return !model->isWorking(); });

  for (const Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    SettingsView page(*model, host);
    page.advanced()->setExpanded(true);
    test::saveGalleryImage(page, renderPage(page, 900), "settings-saved", appearance);
    SettingsView collapsed(*model, host);
    test::saveGalleryImage(collapsed, renderPage(collapsed, 640), "settings-narrow", appearance);
  }
  test::useAppearance(Appearance::light);
}

TEST_F(SettingsGallery, PageWithKeyboardFocus) {
  SettingsView page(*model, host);
  page.advanced()->setExpanded(true);
  renderPage(page, 900);  // sized to its content
  test::saveFocusShots(page, "settings-focus");
}

TEST_F(SettingsGallery, DeleteSheetStates) {
  // The source folder is gone (every file missing) and a later archive builds on this one.
  const auto [record, later] = fixture.saveArchivesWithAGoneFolder();
  fixture.clock.set(utc(2025, 4, 1));

  for (const Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    SettingsView page(*model, host);

    DeleteSheet counting(
        model->deleteModel(record.id), [] {}, &page);
    QTest::keyClicks(counting.nameField(), "Photos 2019");
    test::saveGalleryImage(counting, renderCounting(counting), "delete-sheet-counting", appearance);

    DeleteSheet confirming(
        model->deleteModel(record.id), [] {}, &page);
    test::SettingsFixture::countMissing(confirming.model());
    QTest::keyClicks(confirming.nameField(), "Photos 2019");
    test::saveGalleryImage(confirming, renderSheet(confirming), "delete-sheet-confirming", appearance);

    fixture.fake->setDeleteError(std::make_exception_ptr(DeleteIncomplete()));
    DeleteSheet failed(
        model->deleteModel(record.id), [] {}, &page);
    test::SettingsFixture::countMissing(failed.model());
    QTest::keyClicks(failed.nameField(), "Photos 2019");
    failed.model().deleteArchive();
    processEventsUntil([&] { return !failed.model().isDeleting(); });
    test::saveGalleryImage(failed, renderSheet(failed), "delete-sheet-failed", appearance);

    fixture.fake->setDeleteError(nullptr);
    DeleteSheet deleted(
        model->deleteModel(later.id), [] {}, &page);
    test::SettingsFixture::countMissing(deleted.model());
    deleted.model().setTypedName("Photos 2019");
    deleted.model().deleteArchive();
    processEventsUntil([&] { return deleted.model().deleted(); });
    test::saveGalleryImage(deleted, renderSheet(deleted), "delete-sheet-deleted", appearance);
    fixture.store->save(later);  // live again for the other appearance
  }
  test::useAppearance(Appearance::light);
}

}  // namespace
}  // namespace zephalt
