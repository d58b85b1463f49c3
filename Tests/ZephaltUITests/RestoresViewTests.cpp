/*
 * Exercises RestoresView, the list of restore rows shown over a RestoresModel, through the stub
 * host from SectionPagesTesting. Each test seeds the host's store with archive "A" and some
 * requests, then reopens the host's models so the tracker loads them. It builds a view and
 * inspects each row's badge, buttons and spinner and the error note, or drives the download button
 * and folder dialog with QTest. The host's holding service pauses a download so a row can be seen
 * mid-run. The host clock is moved to cross an expiry while a view is open.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "SectionPagesTesting.h"
#include "ZephaltUI/Brand/ActivitySpinner.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Restore/RestoreRow.h"
#include "ZephaltUI/Restore/RestoresView.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::processEventsUntil;
using test::utc;
using Operation = test::HoldingStorageService::Operation;

// The 1500 download bytes match the catalog file's size and show as "2 KB" in every row of
// CountsFilesWithTheirSize, whatever the number of paths.
PendingRestore restoreOf(std::string id, std::vector<std::string> paths = {"Photos/a.jpg"}) {
  PendingRestore restore;
  restore.id = std::move(id);
  restore.archiveID = "A";
  restore.archiveName = "Holiday";
  restore.paths = std::move(paths);
  restore.objectKeys = {"files/Photos/a.jpg"};
  restore.days = 3;
  restore.requestedAt = utc(2024, 3, 10, 9);
  restore.downloadBytes = 1500;
  return restore;
}

// By default the request stays available until March 20; pass std::nullopt for a copy with no end
// date.
PendingRestore ready(PendingRestore restore, std::optional<Date> until = utc(2024, 3, 20)) {
  restore.ready = true;
  restore.notified = true;
  restore.availableUntil = until;
  return restore;
}

/// The stub host whose store holds archive "A" (one file "Photos/a.jpg") and `restores`.
struct RestoresFixture {
  test::StubHost host;

  explicit RestoresFixture(std::vector<PendingRestore> restores) {
    ArchiveRecord archive = test::archiveOf({test::catalogFile("Photos/a.jpg", 1500)});
    archive.id = "A";
    host.localStore->save(archive);
    host.localStore->setPendingRestores(std::move(restores));
    // Reopening after seeding makes the host's tracker start from these requests.
    host.reopenModels();
  }
};

TEST(RestoresView, EmptyShowsTheCardAndTheErrorAboveIt) {
  RestoresFixture fixture({});
  RestoresView view(*fixture.host.tracker);
  EXPECT_FALSE(view.emptyCard()->isHidden());
  EXPECT_TRUE(view.errorNote()->isHidden());
  EXPECT_TRUE(view.rows().empty());
}

TEST(RestoresView, EachRowStateHasItsBadgeAndAction) {
  // A downloaded request shows a check and the remove action even when its copy has expired, as ED
  // shows; the stamp wins over the expiry.
  PendingRestore downloaded = ready(restoreOf("D"));
  downloaded.downloadedAt = utc(2024, 3, 15);
  PendingRestore expiredDownloaded = ready(restoreOf("ED"), utc(2024, 3, 12));
  expiredDownloaded.downloadedAt = utc(2024, 3, 11);
  RestoresFixture fixture({restoreOf("T"), ready(restoreOf("R")), ready(restoreOf("X"), utc(2024, 3, 12)), downloaded,
                           expiredDownloaded, ready(restoreOf("N"), std::nullopt)});
  RestoresView view(*fixture.host.tracker);
  const struct {
    const char* id;
    const char* symbol;
    BrandColor color;
    RestoreAction action;
  } cases[] = {
      {"T", "snowflake", zpPrimary, RestoreAction::none},
      {"R", "arrow.down.circle.fill", zpSuccess, RestoreAction::download},
      {"X", "clock.badge.exclamationmark", zpWarning, RestoreAction::none},
      {"D", "checkmark.circle.fill", zpSuccess, RestoreAction::removeFromList},
      {"ED", "checkmark.circle.fill", zpSuccess, RestoreAction::removeFromList},
      {"N", "arrow.down.circle.fill", zpSuccess, RestoreAction::download},
  };
  for (const auto& c : cases) {
    RestoreRow* row = view.row(c.id);
    ASSERT_NE(row, nullptr) << c.id;
    const PendingRestore& restore = *fixture.host.tracker->find(c.id);
    const RestoreBadgeLook look = restoreBadgeLook(restore, *fixture.host.tracker);
    EXPECT_EQ(look.symbol, c.symbol) << c.id;
    EXPECT_EQ(look.color, c.color) << c.id;
    // The badge text comes straight from the tracker's statusText, so the wording is tested in the
    // model tests.
    EXPECT_EQ(row->badge()->text().toStdString(), fixture.host.tracker->statusText(restore)) << c.id;
    EXPECT_EQ(row->action(), c.action) << c.id;
    EXPECT_EQ(row->downloadButton()->isHidden(), c.action != RestoreAction::download) << c.id;
    EXPECT_EQ(row->removeButton()->isHidden(), c.action != RestoreAction::removeFromList) << c.id;
    EXPECT_TRUE(row->spinner()->isHidden()) << c.id;
  }
  EXPECT_EQ(view.row("R")->downloadButton()->text(), "Download (free)\u2026");
  // Newest (last stored) first.
  std::vector<std::string> order;
  for (RestoreRow* row : view.rows()) order.push_back(row->id());
  // The stored order T, R, X, D, ED, N is shown reversed.
  EXPECT_EQ(order, (std::vector<std::string>{"N", "ED", "D", "X", "R", "T"}));
  EXPECT_TRUE(view.emptyCard()->isHidden());
}

TEST(RestoresView, CountsFilesWithTheirSize) {
  std::vector<std::string> many;
  for (int i = 0; i < 1200; ++i) many.push_back("f" + std::to_string(i));
  RestoresFixture fixture({restoreOf("one"), restoreOf("two", {"a", "b"}), restoreOf("many", many)});
  RestoresView view(*fixture.host.tracker);
  // One path is "file", more are "files", and 1200 is grouped as "1,200".
  EXPECT_EQ(view.row("one")->detailText(), "1 file, 2 KB");
  EXPECT_EQ(view.row("two")->detailText(), "2 files, 2 KB");
  EXPECT_EQ(view.row("many")->detailText(), "1,200 files, 2 KB");
}

TEST(RestoresView, ARowShownAcrossItsExpiryLosesItsButton) {
  using namespace std::chrono_literals;
  const Date now = utc(2024, 3, 16, 12);
  // R's copy ends 300 ms after the clock; Later's ends three days on and must stay unaffected.
  RestoresFixture fixture({ready(restoreOf("R"), now + 300ms), ready(restoreOf("Later"), now + 72h)});
  fixture.host.clock = now;
  RestoresView view(*fixture.host.tracker);
  RestoreRow* row = view.row("R");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->action(), RestoreAction::download);
  EXPECT_EQ(row->badge()->text(), "Ready to download until March 16, 2024");

  fixture.host.clock = now + 301ms;  // the copy expires; the tracker has nothing to say
  // Only the clock moves, so the view is expected to notice the expiry on its own; the wait allows
  // for that.
  ASSERT_TRUE(processEventsUntil([&] { return row->action() == RestoreAction::none; }));
  EXPECT_TRUE(row->downloadButton()->isHidden());
  EXPECT_EQ(row->badge()->text(), "The thawed copy expired on March 16, 2024. Open the archive and ask again.");
  EXPECT_EQ(restoreBadgeLook(*fixture.host.tracker->find("R"), *fixture.host.tracker).symbol,
            "clock.badge.exclamationmark");
  EXPECT_EQ(view.row("Later")->action(), RestoreAction::download);
}

/// The folder dialog of `row`, once it is open.
QFileDialog* openFolderDialog(RestoreRow& row) {
  // The click lands on the button's centre so it registers as a press on the button.
  QTest::mouseClick(row.downloadButton(), Qt::LeftButton, {}, row.downloadButton()->rect().center());
  return row.folderDialog();
}

TEST(RestoresView, DownloadsThroughTheFolderDialogWithASpinnerWhileItRuns) {
  RestoresFixture fixture({ready(restoreOf("R"))});
  RestoresView view(*fixture.host.tracker);
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  RestoreRow* row = view.row("R");
  QFileDialog* dialog = openFolderDialog(*row);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Pick where your files from \"Holiday\" should go.");
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Download here");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
  // A non-native dialog is a real QFileDialog the test can find, fill in and accept.
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));  // new folders may be made

  const fs::path target = fixture.host.folder / "Restored";
  fs::create_directories(target);
  // Downloads are held before accepting, so the row can be caught while its download runs.
  fixture.host.holding->hold(Operation::download);
  dialog->selectFile(QString::fromStdString(target.string()));
  QMetaObject::invokeMethod(dialog, "accept");
  ASSERT_TRUE(processEventsUntil([&] { return fixture.host.holding->waiting(Operation::download) == 1; }));
  // Only the spinner, whatever else the row says.
  EXPECT_EQ(row->action(), RestoreAction::spinner);
  EXPECT_FALSE(row->spinner()->isHidden());
  EXPECT_TRUE(row->downloadButton()->isHidden());
  EXPECT_TRUE(row->removeButton()->isHidden());
  EXPECT_EQ(view.row("R"), row);  // the row is kept, not rebuilt

  fixture.host.holding->release(Operation::download);
  ASSERT_TRUE(processEventsUntil([&] { return row->action() == RestoreAction::removeFromList; }));
  EXPECT_EQ(fixture.host.fake->downloads().size(), 1u);
  EXPECT_EQ(fixture.host.fake->downloads()[0].folder, target);
  // The stamp uses the host clock at completion, which these tests leave on March 16.
  EXPECT_EQ(row->badge()->text(), "Downloaded March 16, 2024");

  // Removing the downloaded request empties both the tracker and the view, bringing the empty card
  // back.
  QTest::mouseClick(row->removeButton(), Qt::LeftButton);
  EXPECT_TRUE(fixture.host.tracker->pending().empty());
  EXPECT_TRUE(view.rows().empty());
  EXPECT_FALSE(view.emptyCard()->isHidden());
}

TEST(RestoresView, CancellingTheFolderDialogStartsNoDownload) {
  RestoresFixture fixture({ready(restoreOf("R"))});
  RestoresView view(*fixture.host.tracker);
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QFileDialog* dialog = openFolderDialog(*view.row("R"));
  ASSERT_NE(dialog, nullptr);
  // Rejecting must leave the row exactly as it was, still offering the download.
  dialog->reject();
  QCoreApplication::processEvents();
  EXPECT_TRUE(fixture.host.tracker->downloading().empty());
  EXPECT_TRUE(fixture.host.fake->downloads().empty());
  EXPECT_EQ(view.row("R")->action(), RestoreAction::download);
}

TEST(RestoresView, AFailedDownloadShowsTheError) {
  RestoresFixture fixture({ready(restoreOf("R"))});
  // A plain std::runtime_error gets the same connection message as the FakeError in the model
  // tests.
  fixture.host.fake->setDownloadError(std::make_exception_ptr(std::runtime_error("offline")));
  RestoresView view(*fixture.host.tracker);
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  fixture.host.tracker->download("R", fixture.host.folder.path());
  ASSERT_TRUE(processEventsUntil([&] { return !view.errorNote()->isHidden(); }));
  EXPECT_EQ(view.errorNote()->text(),
            "The download from \"Holiday\" stopped. Check your internet connection and try again.");
  // Nothing was stamped, so the row goes back to offering the download.
  EXPECT_EQ(view.row("R")->action(), RestoreAction::download);
}

}  // namespace
}  // namespace zephalt
