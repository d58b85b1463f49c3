/*
 * Drives RestoresModel against a fake storage service wrapped in a holding decorator, so status
 * and download calls can be paused mid-flight. Each test builds a TrackerFixture whose temporary
 * LocalStore is seeded with archive "A" and some requests. It then runs polling passes or starts
 * downloads, pumping the Qt event loop until a signal or state change shows up. Outcomes are
 * checked in the tracker's pending list and error text, in the notifier's recorded messages, and
 * in what a freshly opened store reads back from disk. The clock is a plain fixture member read
 * through a lambda, so tests move time by assigning to it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <memory>

#include "HoldingStorageService.h"
#include "ModelTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using test::HoldingStorageService;
using test::processEventsUntil;
using test::utc;
using Operation = HoldingStorageService::Operation;

using Units::GiB;

// Builds a request that has been asked for but not yet reported ready; ready, notified and
// availableUntil keep whatever PendingRestore defaults them to. The path "Photos/a.jpg", the name
// "Holiday" and the 1000 download bytes are what the download, ledger and notifier assertions
// compare against. archiveID defaults to "A", the only archive the fixture saves.
PendingRestore thawing(std::string id, std::vector<std::string> keys, std::string archiveID = "A") {
  PendingRestore restore;
  restore.id = std::move(id);
  restore.archiveID = std::move(archiveID);
  restore.archiveName = "Holiday";
  restore.paths = {"Photos/a.jpg"};
  restore.objectKeys = std::move(keys);
  restore.days = 3;
  restore.requestedAt = utc(2024, 3, 10, 9);
  restore.downloadBytes = 1000;
  return restore;
}

// A std::nullopt `until` means a ready copy with no end date, which StatusTexts expects to be
// downloadable and never expired.
PendingRestore readyUntil(PendingRestore restore, std::optional<Date> until) {
  restore.ready = true;
  restore.notified = true;
  restore.availableUntil = until;
  return restore;
}

/// A tracker over a temporary store seeded with `restores` and the archive "A", on the fake
/// service behind a holding decorator, a recording notifier and a settable clock.
struct TrackerFixture {
  test::TemporaryFolder folder;
  // Shared with the tracker; openStore swaps in a new instance, so a restart also needs
  // openTracker.
  std::shared_ptr<LocalStore> store;
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  // The tracker only ever sees this decorator: tests set answers on `fake`, and hold, release and
  // count calls here.
  std::shared_ptr<HoldingStorageService> service = std::make_shared<HoldingStorageService>(fake);
  std::shared_ptr<test::RecordingNotifier> notifier = std::make_shared<test::RecordingNotifier>();
  // Noon UTC on March 16, 2024. The tracker reads it through the lambda on each call, so assigning
  // here moves "now" for expiry and monthly-allowance checks without rebuilding anything.
  Date clock = utc(2024, 3, 16, 12);
  std::unique_ptr<RestoresModel> tracker;

  // The order matters. The seeded data is flushed and restores.json is deleted before the tracker
  // exists, so saved() later reports only the tracker's own writes. The tracker is built last so
  // it starts from the seeded requests.
  explicit TrackerFixture(std::vector<PendingRestore> restores = {}) {
    openStore();
    ArchiveRecord archive;
    archive.id = "A";
    archive.name = "Holiday";
    archive.status = ArchiveStatus::complete;
    store->save(archive);
    store->setPendingRestores(std::move(restores));
    // The tracker's own writes show as "restores.json" coming back.
    store->flush();
    fs::remove(restoresFile());
    openTracker();
  }

  /// What a restart would read: the store's files as written so far.
  LocalStore reread() const {
    // Without the flush, a save still buffered in the live store would be missing from what the
    // second store reads.
    store->flush();
    return LocalStore(folder / "store");
  }

  void openStore() {
    if (store) store->flush();  // what the last store wrote is what the next one reads
    store = std::make_shared<LocalStore>(folder / "store");
  }
  // The lambda captures `this`, so the fixture must outlive the tracker; PriceTable::usEast1()
  // supplies the prices behind downloadButtonTitle.
  void openTracker() {
    tracker =
        std::make_unique<RestoresModel>(store, service, notifier, PriceTable::usEast1(), [this] { return clock; });
  }
  fs::path restoresFile() const { return folder / "store" / "restores.json"; }
  // True once the tracker has saved requests since the constructor deleted the file; flushing
  // first counts saves that have not reached disk yet.
  bool saved() const {
    store->flush();
    return fs::exists(restoresFile());
  }

  /// Runs one pass and waits for its end.
  void pass() {
    // The spy exists before poll() so a passFinished emitted right away is still counted.
    QSignalSpy finished(tracker.get(), &RestoresModel::passFinished);
    tracker->poll();
    // A failed ASSERT here returns only from pass(), not from the calling test.
    ASSERT_TRUE(processEventsUntil([&] { return finished.count() == 1; }));
  }
};

// MARK: Polling

TEST(RestoresModelPoll, AppliesEachAnswerToItsRequest) {
  // Each case seeds one request, scripts the fake's per-key answers and optional error, and runs
  // one pass. It then checks the resulting request, whether it was saved, whether exactly one
  // notification went out, and that no error text is shown.
  const Date may8 = utc(2024, 5, 8), may10 = utc(2024, 5, 10);
  const auto available = RestoreStatusUI::available;
  const struct {
    const char* name;
    PendingRestore before;
    std::map<std::string, RestoreStatusUI> statuses;
    std::exception_ptr failure;
    PendingRestore after;
    bool saved;
    bool notified;
  } cases[] = {
      {"every key available: the earliest date",
       thawing("R", {"k1", "k2"}),
       {{"k1", available(may10)}, {"k2", available(may8)}},
       nullptr,
       readyUntil(thawing("R", {"k1", "k2"}), may8),
       true,
       true},
      {"one key still thawing",
       thawing("R", {"k1", "k2"}),
       {{"k1", RestoreStatusUI::inProgress()}, {"k2", available(may8)}},
       nullptr,
       thawing("R", {"k1", "k2"}),
       false,
       false},
      {"one key not requested", thawing("R", {"k1"}), {}, nullptr, thawing("R", {"k1"}), false, false},
      {"the status call fails",
       thawing("R", {"k1"}),
       {{"k1", available(may8)}},
       std::make_exception_ptr(FakeError("offline")),
       thawing("R", {"k1"}),
       false,
       false},
      {"no keys: ready without a date",
       thawing("R", {}),
       {},
       nullptr,
       readyUntil(thawing("R", {}), std::nullopt),
       true,
       true},
      {"announced before: not again",
       [] {
         // Already announced but still thawing: the pass marks it ready until May 8 and saves it,
         // but sends no second notification.
         auto restore = thawing("R", {"k1"});
         restore.notified = true;
         return restore;
       }(),
       {{"k1", available(may8)}},
       nullptr,
       readyUntil(thawing("R", {"k1"}), may8),
       true,
       false},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case keeps one case's saves and notifications out of the next.
    TrackerFixture fixture({c.before});
    fixture.fake->setRestoreStatuses(c.statuses);
    fixture.fake->setRestoreStatusError(c.failure);
    fixture.pass();
    ASSERT_EQ(fixture.tracker->pending().size(), 1U) << c.name;
    EXPECT_EQ(fixture.tracker->pending()[0], c.after) << c.name;
    EXPECT_EQ(fixture.saved(), c.saved) << c.name;
    EXPECT_EQ(fixture.notifier->sent.size(), c.notified ? 1U : 0U) << c.name;
    // Even the failing case leaves error() empty: a FakeError from a status call is not shown,
    // unlike the sign-in errors in the tests below.
    EXPECT_EQ(fixture.tracker->error(), std::nullopt) << c.name;
    // Unsaved cases have no restores.json to read back, so only saved ones are compared with a
    // restart.
    if (c.saved) {
      EXPECT_EQ(fixture.reread().pendingRestores(), fixture.tracker->pending());
    }
  }
}

TEST(RestoresModelPoll, AnnouncesOnceWithTheArchiveName) {
  // S is already ready and announced, so the notifier can only ever hear about R.
  TrackerFixture fixture({thawing("R", {"k1"}), readyUntil(thawing("S", {"k2"}), utc(2024, 5, 1))});
  fixture.fake->setRestoreStatuses(
      {{"k1", RestoreStatusUI::available(utc(2024, 5, 8))}, {"k2", RestoreStatusUI::available(utc(2024, 5, 8))}});
  fixture.pass();
  // By now R is ready too, so this pass asks about nothing and announces nothing.
  fixture.pass();
  ASSERT_EQ(fixture.notifier->sent.size(), 1U);
  EXPECT_EQ(fixture.notifier->sent[0].first, "Ready to download");
  EXPECT_EQ(fixture.notifier->sent[0].second, "Your files from \"Holiday\" are ready to download.");
  // Ready requests are not asked about.
  EXPECT_EQ(fixture.service->statusCalls(), (std::vector<std::vector<std::string>>{{"k1"}}));
}

TEST(RestoresModelPoll, ARestartAsksNoReadyRequestAgainAndAnnouncesNothingTwice) {
  // In the first pass k1 answers available and k2 gets no answer, so only R becomes ready and is
  // announced.
  TrackerFixture fixture({thawing("R", {"k1"}), thawing("S", {"k2"})});
  fixture.fake->setRestoreStatuses({{"k1", RestoreStatusUI::available(utc(2024, 5, 8))}});
  fixture.pass();
  EXPECT_EQ(fixture.notifier->sent.size(), 1U);

  // The tracker goes before the store is reopened, so the new tracker is built only on what was
  // flushed to disk.
  fixture.tracker.reset();
  fixture.openStore();
  fixture.openTracker();
  EXPECT_TRUE(fixture.tracker->pending()[0].ready);
  fixture.fake->setRestoreStatuses(
      {{"k1", RestoreStatusUI::available(utc(2024, 5, 8))}, {"k2", RestoreStatusUI::available(utc(2024, 5, 9))}});
  fixture.pass();
  // Two calls from the first pass (k1, k2), then one from the second: the reloaded ready flag
  // keeps k1 from being asked again.
  EXPECT_EQ(fixture.service->statusCalls(), (std::vector<std::vector<std::string>>{{"k1"}, {"k2"}, {"k2"}}));
  ASSERT_EQ(fixture.notifier->sent.size(), 2U);  // S only, this time
  // The stored order is kept across the restart: index 1 is still S.
  EXPECT_TRUE(fixture.tracker->pending()[1].notified);
}

TEST(RestoresModelPoll, ASignInProblemShowsUntilTheNextGoodAnswer) {
  TrackerFixture fixture({thawing("R", {"k1"}), thawing("S", {"k2"})});
  fixture.service->hold(Operation::restoreStatus);
  QSignalSpy finished(fixture.tracker.get(), &RestoresModel::passFinished);
  fixture.tracker->poll();
  ASSERT_TRUE(processEventsUntil([&] { return fixture.service->waiting(Operation::restoreStatus) == 1; }));
  // The error is set while the first request's call is held, so that call's answer is the one that
  // fails.
  fixture.fake->setRestoreStatusError(std::make_exception_ptr(KeyRejected()));
  fixture.service->release(Operation::restoreStatus, true);
  ASSERT_TRUE(processEventsUntil([&] { return fixture.tracker->error().has_value(); }));
  EXPECT_EQ(fixture.tracker->error(), std::string(KeyRejected::message));
  // KeyRejected counts as a sign-in problem, unlike the same error during a download (see
  // AFailureShowsWhyAndChangesNothing).
  EXPECT_TRUE(fixture.tracker->signInError());

  // The next request's answer in the same pass succeeds and clears it.
  ASSERT_TRUE(processEventsUntil([&] { return fixture.service->waiting(Operation::restoreStatus) == 1; }));
  fixture.fake->setRestoreStatusError(nullptr);
  fixture.service->release(Operation::restoreStatus);
  ASSERT_TRUE(processEventsUntil([&] { return finished.count() == 1; }));
  EXPECT_EQ(fixture.tracker->error(), std::nullopt);
  EXPECT_FALSE(fixture.tracker->signInError());
}

TEST(RestoresModelPoll, ADownloadFailureStaysUnlessASignInProblemCameFirst) {
  // R is ready with no end date, so it can be downloaded; S stays thawing, so each pass still
  // makes a status call.
  TrackerFixture fixture({readyUntil(thawing("R", {"k1"}), std::nullopt), thawing("S", {"k2"})});
  fixture.fake->setDownloadError(std::make_exception_ptr(FakeError("reset")));
  fixture.tracker->download("R", fixture.folder / "out");
  ASSERT_TRUE(processEventsUntil([&] { return fixture.tracker->downloading().empty(); }));
  const std::string downloadFailure =
      "The download from \"Holiday\" stopped. Check your internet connection and try again.";
  EXPECT_EQ(fixture.tracker->error(), downloadFailure);
  fixture.pass();  // a good status answer, no sign-in problem before it
  EXPECT_EQ(fixture.tracker->error(), downloadFailure);

  // A sign-in problem is now on record, so the later download failure's text no longer survives
  // the next good pass.
  fixture.fake->setRestoreStatusError(std::make_exception_ptr(SavedKeyUnavailable()));
  fixture.pass();
  EXPECT_EQ(fixture.tracker->error(), std::string(SavedKeyUnavailable::message));
  fixture.fake->setDownloadError(std::make_exception_ptr(FakeError("reset")));
  fixture.tracker->download("R", fixture.folder / "out");
  ASSERT_TRUE(processEventsUntil([&] { return fixture.tracker->downloading().empty(); }));
  EXPECT_EQ(fixture.tracker->error(), downloadFailure);
  fixture.fake->setRestoreStatusError(nullptr);
  fixture.pass();  // clears whatever text the error holds
  EXPECT_EQ(fixture.tracker->error(), std::nullopt);
}

TEST(RestoresModelPoll, PassesNeverOverlap) {
  TrackerFixture fixture({thawing("R", {"k1"}), thawing("S", {"k2"})});
  fixture.service->hold(Operation::restoreStatus);
  QSignalSpy finished(fixture.tracker.get(), &RestoresModel::passFinished);
  // The first pass starts well before the hour is up; the wait below relies on that.
  fixture.tracker->startPolling(std::chrono::hours(1));
  EXPECT_TRUE(fixture.tracker->isPolling());
  ASSERT_TRUE(processEventsUntil([&] { return fixture.service->waiting(Operation::restoreStatus) == 1; }));
  // Asked while a pass is running; it must queue behind that pass, not start a second one.
  fixture.tracker->poll();
  fixture.tracker->startPolling(std::chrono::milliseconds(20));  // replaces the loop
  fixture.service->release(Operation::restoreStatus);
  // The running pass, the asked one right after it, then passes 20 ms apart.
  ASSERT_TRUE(processEventsUntil([&] { return finished.count() >= 4; }));
  // Both requests stay thawing, so each pass makes two calls: four finished passes account for at
  // least 8 calls.
  EXPECT_EQ(fixture.service->mostAtOnce(), 1);
  EXPECT_GE(fixture.service->statusCalls().size(), 8U);
}

TEST(RestoresModelPoll, ARequestRemovedDuringItsQuestionStaysRemoved) {
  TrackerFixture fixture({thawing("R", {"k1"})});
  fixture.fake->setRestoreStatuses({{"k1", RestoreStatusUI::available(utc(2024, 5, 8))}});
  fixture.service->hold(Operation::restoreStatus);
  QSignalSpy finished(fixture.tracker.get(), &RestoresModel::passFinished);
  fixture.tracker->poll();
  ASSERT_TRUE(processEventsUntil([&] { return fixture.service->waiting(Operation::restoreStatus) == 1; }));
  // Removed while its "available" answer is held: that answer must neither revive it, mark it
  // ready nor announce it.
  fixture.tracker->remove("R");
  fixture.tracker->add(thawing("T", {"k9"}));  // waits for the next pass
  fixture.service->release(Operation::restoreStatus);
  ASSERT_TRUE(processEventsUntil([&] { return finished.count() == 1; }));
  ASSERT_EQ(fixture.tracker->pending().size(), 1U);
  EXPECT_EQ(fixture.tracker->pending()[0], thawing("T", {"k9"}));
  EXPECT_TRUE(fixture.notifier->sent.empty());
  EXPECT_EQ(fixture.reread().pendingRestores(), fixture.tracker->pending());
}

TEST(RestoresModelPoll, NothingLeftAfterTheTrackerIsGone) {
  TrackerFixture fixture({thawing("R", {"k1"})});
  fixture.service->hold(Operation::restoreStatus);
  fixture.tracker->startPolling(std::chrono::milliseconds(10));
  ASSERT_TRUE(processEventsUntil([&] { return fixture.service->waiting(Operation::restoreStatus) == 1; }));
  // Nothing may be written after this point, even though the held call was still in flight.
  fixture.tracker.reset();  // stops its worker; the answer is dropped
  ASSERT_TRUE(processEventsUntil([] { return runningWorkerCount() == 0; }));
  // Lets any queued delivery run, so a late save would show up in saved().
  QCoreApplication::processEvents();
  EXPECT_FALSE(fixture.saved());
}

// MARK: Adding and removing

TEST(RestoresModel, AddAndRemoveSave) {
  TrackerFixture fixture({thawing("R", {"k1"})});
  QSignalSpy changed(fixture.tracker.get(), &RestoresModel::pendingChanged);
  // Duplicate ids are accepted: both S requests are kept and saved alongside R.
  fixture.tracker->add(thawing("S", {"k2"}));
  fixture.tracker->add(thawing("S", {"k3"}));
  EXPECT_EQ(fixture.reread().pendingRestores().size(), 3U);
  fixture.tracker->remove("S");  // every request with the id
  EXPECT_EQ(fixture.tracker->pending(), (std::vector<PendingRestore>{thawing("R", {"k1"})}));
  // The file is deleted so the next saved() reflects only the write from removing an id that
  // matches nothing.
  fixture.store->flush();
  fs::remove(fixture.restoresFile());
  fixture.tracker->remove("nothing");  // saves all the same
  EXPECT_TRUE(fixture.saved());
  EXPECT_EQ(changed.count(), 3);
}

// MARK: Texts

TEST(RestoresModel, StatusTexts) {
  TrackerFixture fixture;
  // Its expiry (March 1) has passed, yet the downloaded stamp decides the text and blocks
  // downloading.
  auto downloaded = readyUntil(thawing("R", {"k"}), utc(2024, 3, 1));
  downloaded.downloadedAt = utc(2024, 2, 28);
  auto standard = thawing("R", {"k"});
  // The standard tier changes the thawing estimate; the plain thawing() request gives the "2 to 3
  // days" text counted from requestedAt.
  standard.tier = RestoreTierUI::standard;
  const struct {
    PendingRestore restore;
    std::string text;
    bool expired;
    bool downloadable;
  } cases[] = {
      {downloaded, "Downloaded February 28, 2024", true, false},
      {readyUntil(thawing("R", {"k"}), utc(2024, 3, 16, 11, 59, 59)),
       "The thawed copy expired on March 16, 2024. Open the archive and ask again.", true, false},
      {readyUntil(thawing("R", {"k"}), std::nullopt), "Ready to download", false, true},
      {readyUntil(thawing("R", {"k"}), utc(2024, 3, 16, 12)), "Ready to download until March 16, 2024", false, true},
      {standard, "Thawing, about 12 hours from when you asked", false, false},
      {thawing("R", {"k"}), "Thawing, about 2 to 3 days from March 10, 2024", false, false},
  };
  // With the clock at 12:00:00, an availableUntil of 11:59:59 is expired, while exactly 12:00:00
  // is still downloadable, so a copy counts as expired only once its end is strictly in the past.
  for (const auto& c : cases) {
    EXPECT_EQ(fixture.tracker->statusText(c.restore), c.text);
    EXPECT_EQ(fixture.tracker->isExpired(c.restore), c.expired) << c.text;
    EXPECT_EQ(fixture.tracker->canDownload(c.restore), c.downloadable) << c.text;
  }
}

TEST(RestoresModel, DownloadButtonTitles) {
  TrackerFixture fixture;
  auto small = thawing("R", {"k"});
  auto empty = thawing("E", {"k"});
  empty.downloadBytes = 0;
  // With an empty download log, 1000 bytes costs nothing.
  EXPECT_EQ(fixture.tracker->downloadButtonTitle(small), "Download (free)\u2026");
  // One logged download of just over a TiB earlier in March; after it, March downloads are priced
  // rather than free.
  fixture.store->setDownloadLog(DownloadLog{{{utc(2024, 3, 1), Units::TiB + 1}}});
  small.downloadBytes = 100 * GiB;  // 100 GB × 0.085
  EXPECT_EQ(fixture.tracker->downloadButtonTitle(small), "Download (about $8.50)\u2026");
  // Zero bytes stays free even past the allowance.
  EXPECT_EQ(fixture.tracker->downloadButtonTitle(empty), "Download (free)\u2026");
  fixture.clock = utc(2024, 4, 1);  // a new month, a new allowance
  EXPECT_EQ(fixture.tracker->downloadButtonTitle(small), "Download (free)\u2026");
}

// MARK: Downloads

TEST(RestoresModelDownload, BooksTheLedgerAndStampsTheRequest) {
  TrackerFixture fixture({readyUntil(thawing("R", {"k1"}), utc(2024, 3, 20))});
  // Expected to fire twice: once when R starts downloading and once when it finishes.
  QSignalSpy downloading(fixture.tracker.get(), &RestoresModel::downloadingChanged);
  fixture.tracker->download("R", fixture.folder / "out");
  EXPECT_EQ(fixture.tracker->downloading(), (std::set<std::string>{"R"}));
  // Moved while the download runs, so the ledger entry and the stamp must carry the time it
  // finished, not when it started.
  fixture.clock += seconds(90);
  ASSERT_TRUE(processEventsUntil([&] { return fixture.tracker->downloading().empty(); }));
  EXPECT_EQ(downloading.count(), 2);
  EXPECT_EQ(fixture.fake->downloads(),
            (std::vector<FakeStorageService::Download>{{{"Photos/a.jpg"}, "A", fixture.folder / "out"}}));
  // One entry of 1000 bytes, the request's downloadBytes, booked at the finishing time.
  EXPECT_EQ(fixture.store->downloadLog(), (DownloadLog{{{fixture.clock, 1000}}}));
  EXPECT_EQ(fixture.tracker->pending()[0].downloadedAt, fixture.clock);
  EXPECT_EQ(fixture.tracker->error(), std::nullopt);
  EXPECT_EQ(fixture.reread().pendingRestores(), fixture.tracker->pending());
  EXPECT_EQ(fixture.reread().downloadLog(), fixture.store->downloadLog());
}

TEST(RestoresModelDownload, DoesNothingForWhatCannotBeDownloaded) {
  // Neither can be downloaded: one still thawing, one expired a second before the clock, one whose
  // archive "gone" is not in the store. "unknown" matches no request at all.
  TrackerFixture fixture({thawing("thawing", {"k"}),
                          readyUntil(thawing("expired", {"k"}), utc(2024, 3, 16, 11, 59, 59)),
                          readyUntil(thawing("elsewhere", {"k"}, "gone"), std::nullopt)});
  for (const char* id : {"thawing", "expired", "elsewhere", "unknown"}) {
    fixture.tracker->download(id, fixture.folder / "out");
    EXPECT_TRUE(fixture.tracker->downloading().empty()) << id;
  }
  // Gives any queued work a chance to run before checking that nothing was downloaded or saved.
  QCoreApplication::processEvents();
  EXPECT_TRUE(fixture.fake->downloads().empty());
  EXPECT_FALSE(fixture.saved());
}

TEST(RestoresModelDownload, AFailureShowsWhyAndChangesNothing) {
  const struct {
    std::exception_ptr error;
    std::string text;
  } cases[] = {
      {std::make_exception_ptr(KeyRejected()), std::string(KeyRejected::message)},
      {std::make_exception_ptr(FakeError("reset")),
       "The download from \"Holiday\" stopped. Check your internet connection and try again."},
  };
  for (const auto& c : cases) {
    TrackerFixture fixture({readyUntil(thawing("R", {"k1"}), std::nullopt)});
    fixture.fake->setDownloadError(c.error);
    fixture.tracker->download("R", fixture.folder / "out");
    ASSERT_TRUE(processEventsUntil([&] { return fixture.tracker->downloading().empty(); }));
    EXPECT_EQ(fixture.tracker->error(), c.text);
    // KeyRejected shows its message, but during a download it does not set signInError.
    EXPECT_FALSE(fixture.tracker->signInError());
    EXPECT_TRUE(fixture.store->downloadLog().entries.empty());
    EXPECT_EQ(fixture.tracker->pending()[0].downloadedAt, std::nullopt);
    EXPECT_FALSE(fixture.saved());
  }
}

TEST(RestoresModelDownload, TwoRequestsAtOnceAndARemovalMeanwhile) {
  TrackerFixture fixture(
      {readyUntil(thawing("R", {"k1"}), std::nullopt), readyUntil(thawing("S", {"k2"}), std::nullopt)});
  // Holding downloads keeps both running at once, so the removal below lands mid-download.
  fixture.service->hold(Operation::download);
  fixture.tracker->download("R", fixture.folder / "out");
  fixture.tracker->download("S", fixture.folder / "out");
  fixture.tracker->download("S", fixture.folder / "out");  // already running: nothing more
  ASSERT_TRUE(processEventsUntil([&] { return fixture.service->waiting(Operation::download) == 2; }));
  EXPECT_EQ(fixture.tracker->downloading(), (std::set<std::string>{"R", "S"}));
  fixture.tracker->remove("R");
  fixture.service->release(Operation::download);
  ASSERT_TRUE(processEventsUntil([&] { return fixture.tracker->downloading().empty(); }));
  // Both downloads are booked; the removed request stays removed.
  EXPECT_EQ(fixture.store->downloadLog().entries.size(), 2U);
  ASSERT_EQ(fixture.tracker->pending().size(), 1U);
  EXPECT_EQ(fixture.tracker->pending()[0].id, "S");
  EXPECT_EQ(fixture.tracker->pending()[0].downloadedAt, fixture.clock);
  EXPECT_EQ(fixture.reread().pendingRestores(), fixture.tracker->pending());
}

}  // namespace
}  // namespace zephalt
