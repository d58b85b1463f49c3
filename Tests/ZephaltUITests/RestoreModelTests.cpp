/*
 * Tests RestoreModel, which quotes and requests the thawing of picked archive paths, and its
 * hand-off of accepted requests to RestoresModel. RestoreFixture builds a LocalStore in a
 * temporary folder, a FakeStorageService behind a HoldingStorageService that can hold an operation
 * until it is released, and a RestoresModel whose clock always returns `opened`. Quote tests check
 * which files, object keys and byte counts a set of paths selects, and how the costs follow the
 * tier, the restore days and this month's free download allowance. Request tests cover acceptance,
 * failure and retry, an empty selection, and a sheet closed mid-request, checking both the tracker
 * in memory and what a reread store holds.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "HoldingStorageService.h"
#include "ModelTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Fakes/FakeError.h"
#include "ZephaltUI/Restore/RestoreModel.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {
namespace {

using test::catalogFile;
using test::HoldingStorageService;
using test::settled;
using test::storedObject;
using test::utc;
using Operation = HoldingStorageService::Operation;

using Units::GiB;
// Serves as the sheet's "now" and the tracker's clock, so `requestedAt` equals it and the download
// allowance month is March 2024.
const Date opened = utc(2024, 3, 16, 12);

/// Photos/a.jpg and Photos/2020/b.jpg in bundle-1 (10 GiB), Photos2/c.jpg and Photos stored
/// alone, Docs/d.txt in a deleted bundle-2, Docs/e.txt under a key without any object, x/ with a
/// decomposed "é"; two photos handed to Amazon Photos.
ArchiveRecord holiday() {
  // bundle-1's object is 10 GiB while its four files add up to 303 bytes (100 + 200 + 1 + 2).
  // Because of this the thaw bytes, which follow the objects, and the download bytes, which follow
  // the files, always differ here.
  ArchiveRecord record;
  record.id = "20240301-120000-abcdef";
  record.name = "Holiday";
  record.sourcePath = "/home/ana/Holiday";
  record.status = ArchiveStatus::complete;
  record.files = {
      catalogFile("Photos/a.jpg", 100, {}, "bundle-1"),
      catalogFile("Photos/2020/b.jpg", 200, {}, "bundle-1"),
      catalogFile("Photos2/c.jpg", 300),
      catalogFile("Photos", 50),
      catalogFile("Docs/d.txt", 400, {}, "bundle-2"),
      catalogFile("Docs/e.txt", 500, {}, "orphan"),
      catalogFile("x/e\u0301.txt", 1, {}, "bundle-1"),
      catalogFile("x/f.txt", 2, {}, "bundle-1"),
  };
  // bundle-2 carries a deletion date and "orphan" has no object at all; the two are handled
  // differently below.
  record.objects = {storedObject("bundle-1", 10 * GiB), storedObject("files/Photos2/c.jpg", 300),
                    storedObject("files/Photos", 50), storedObject("bundle-2", 5000, {}, utc(2024, 3, 2))};
  record.amazonPhotos = {{"Photos/p1.heic", 7, {}, "Holiday/Photos/p1.heic"},
                         {"Other/p2.heic", 8, {}, "Holiday/Other/p2.heic"}};
  return record;
}

// Reduces to paths so that EXPECT_EQ also checks their order.
std::vector<std::string> restorePathsOf(const std::vector<CatalogFile>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.relativePath);
  return paths;
}

std::vector<std::string> restorePathsOf(const std::vector<AmazonPhotosFile>& photos) {
  std::vector<std::string> paths;
  for (const auto& photo : photos) paths.push_back(photo.relativePath);
  return paths;
}

// Members are initialized in declaration order, so the folder exists before the store that lives
// in it is built. Each test, or each table case that needs a clean store, makes its own fixture.
struct RestoreFixture {
  test::TemporaryFolder folder;
  std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(folder / "store");
  std::shared_ptr<FakeStorageService> fake = std::make_shared<FakeStorageService>();
  // Passes calls through to `fake` unless a test has held the operation; waiting() counts the held
  // calls and release() lets them go on.
  std::shared_ptr<HoldingStorageService> service = std::make_shared<HoldingStorageService>(fake);
  std::shared_ptr<test::RecordingNotifier> notifier = std::make_shared<test::RecordingNotifier>();
  RestoresModel restores{store, service, notifier, PriceTable::usEast1(), [] { return opened; }};

  /// What a restart would read: the store's files as written so far.
  LocalStore reread() const {
    // Flushes first, so the second LocalStore reads everything written so far.
    store->flush();
    return LocalStore(folder / "store");
  }

  // Each call builds a fresh model over the same store, so settings and download logs written
  // beforehand reach it.
  std::unique_ptr<RestoreModel> sheet(const std::set<std::string>& paths) {
    return std::make_unique<RestoreModel>(holiday(), paths, store, service, PriceTable::usEast1(), opened);
  }

  void setRestoreDays(int days) {
    auto settings = store->settings();
    settings.restoreDays = days;
    store->setSettings(settings);
  }
};

// MARK: The quote

TEST(RestoreModelQuote, PicksFilesObjectsAndBytes) {
  // Trace of the first case: "Photos/" picks b.jpg and a.jpg ("2020/" sorts before "a.jpg"), one
  // key, bundle-1. Thawing it costs the whole 10 GiB object, and the download is 100 + 200 = 300
  // bytes. The Amazon Photos copy p1 also lies under Photos/. Without the slash, "Photos" picks
  // only that file and not "Photos2/". In the composition case, "é" becomes U+00E9, which sorts
  // after "f".
  const struct {
    const char* name;
    std::set<std::string> paths;
    std::vector<std::string> selected;
    std::vector<std::string> keys;
    std::int64_t thawBytes;
    std::int64_t downloadBytes;
    std::vector<std::string> photos;
  } cases[] = {
      {"a folder row picks what lies below it",
       {"Photos/"},
       {"Photos/2020/b.jpg", "Photos/a.jpg"},
       {"bundle-1"},
       10 * GiB,
       300,
       {"Photos/p1.heic"}},
      {"a path without the slash picks only that file", {"Photos"}, {"Photos"}, {"files/Photos"}, 50, 50, {}},
      {"three files of one bundle and one alone",
       {"Photos/a.jpg", "Photos/2020/b.jpg", "x/f.txt", "Photos2/c.jpg"},
       {"Photos/2020/b.jpg", "Photos/a.jpg", "Photos2/c.jpg", "x/f.txt"},
       {"bundle-1", "files/Photos2/c.jpg"},
       10 * GiB + 300,
       602,
       {}},
      {"a deleted object drops its files; a key without object stays",
       {"Docs/"},
       {"Docs/e.txt"},
       {"orphan"},
       0,
       500,
       {}},
      {"only deleted files", {"Docs/d.txt"}, {}, {}, 0, 0, {}},
      {"only photos sent to Amazon Photos", {"Other/p2.heic", "Other/"}, {}, {}, 0, 0, {"Other/p2.heic"}},
      {"sorted by scalar values after composition",
       {"x/"},
       {"x/f.txt", "x/e\u0301.txt"},
       {"bundle-1"},
       10 * GiB,
       3,
       {}},
      {"nothing picked", {}, {}, {}, 0, 0, {}},
  };
  RestoreFixture fixture;
  for (const auto& c : cases) {
    auto model = fixture.sheet(c.paths);
    EXPECT_EQ(restorePathsOf(model->selectedFiles()), c.selected) << c.name;
    EXPECT_EQ(model->objectKeys(), c.keys) << c.name;
    EXPECT_EQ(model->thawBytes(), c.thawBytes) << c.name;
    EXPECT_EQ(model->downloadBytes(), c.downloadBytes) << c.name;
    EXPECT_EQ(restorePathsOf(model->amazonPhotos()), c.photos) << c.name;
    // Amazon Photos entries alone never make a request possible; only selected files do.
    EXPECT_EQ(model->canRequest(), !c.selected.empty()) << c.name;
  }
}

TEST(RestoreModelQuote, CostsByTierAndDays) {
  RestoreFixture fixture;
  auto model = fixture.sheet({"Photos/"});  // one object, 10 GB
  // This is the value when settings were never changed.
  EXPECT_EQ(model->restoreDays(), 3);
  // settled() rounds to 20 places, so divisions such as 3 / 30 compare exactly.
  EXPECT_EQ(settled(model->retrievalCost(RestoreTierUI::standard)), Decimal("0.2001"));   // 10 × 0.02 + 0.10 / 1000
  EXPECT_EQ(settled(model->retrievalCost(RestoreTierUI::economy)), Decimal("0.025025"));  // 10 × 0.0025 + 0.025 / 1000
  EXPECT_EQ(settled(model->temporaryCopyCost()), Decimal("0.023"));                       // 10 × 0.023 × 3 / 30
  // The total is the retrieval plus the temporary copy: 0.2001 + 0.023.
  EXPECT_EQ(settled(model->totalCost(RestoreTierUI::standard)), Decimal("0.2231"));
  EXPECT_EQ(settled(model->totalCost(RestoreTierUI::economy)), Decimal("0.048025"));
  fixture.setRestoreDays(30);  // read on every use
  // 10 × 0.023 × 30 / 30.
  EXPECT_EQ(settled(model->temporaryCopyCost()), Decimal("0.23"));
  EXPECT_EQ(RestoreModel::speedText(RestoreTierUI::standard), "Standard, about 12 hours");
  EXPECT_EQ(RestoreModel::speedText(RestoreTierUI::economy), "Economy, about 2 to 3 days");
}

// The allowance is 1 TiB per calendar month, counted from the store's download log against the
// March date in `opened`. A February entry is therefore left out, and a download exactly equal to
// what is left is still free.
TEST(RestoreModelQuote, DownloadAgainstThisMonthsFreeAllowance) {
  const std::int64_t download = 300;  // Photos/
  const struct {
    const char* name;
    std::vector<DownloadEntry> ledger;
    Decimal cost;
    bool over;
    std::string note;
  } cases[] = {
      {"nothing downloaded yet",
       {},
       Decimal(0),
       false,
       "Downloading is free. It fits in the 1 TB left of your free 1 TB this month."},
      {"last month's downloads don't count",
       {{utc(2024, 2, 29, 23), Units::TiB}},
       Decimal(0),
       false,
       "Downloading is free. It fits in the 1 TB left of your free 1 TB this month."},
      {"exactly what is left",
       {{utc(2024, 3, 1), Units::TiB - download}},
       Decimal(0),
       false,
       "Downloading is free. It fits in the 300 bytes left of your free 1 TB this month."},
      {"allowance used up",
       {{utc(2024, 3, 1), Units::TiB}},
       Decimal(download) / Decimal(GiB) * Decimal("0.085"),
       true,
       "Downloading costs about less than $0.01, because it's more than the Zero KB left of your free 1 TB this "
       "month."},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each case, because the download log lives in the store.
    RestoreFixture fixture;
    fixture.store->setDownloadLog(DownloadLog{c.ledger});
    auto model = fixture.sheet({"Photos/"});
    // When the allowance is used up, all 300 bytes are charged at 0.085 per GiB.
    EXPECT_EQ(settled(model->downloadCost()), settled(c.cost)) << c.name;
    EXPECT_EQ(model->overFreeAllowance(), c.over) << c.name;
    EXPECT_EQ(model->downloadNote(), c.note) << c.name;
  }
}

// The model starts on economy, so setting economy again emits nothing.
TEST(RestoreModelQuote, TierSignalsOnlyRealChanges) {
  RestoreFixture fixture;
  auto model = fixture.sheet({"Photos/"});
  QSignalSpy tier(model.get(), &RestoreModel::tierChanged);
  model->setTier(RestoreTierUI::economy);
  EXPECT_EQ(tier.count(), 0);
  model->setTier(RestoreTierUI::standard);
  EXPECT_EQ(tier.count(), 1);
  EXPECT_EQ(model->tier(), RestoreTierUI::standard);
}

// MARK: The request

TEST(RestoreModelRequest, AnAcceptedRequestIsRecordedInTheTracker) {
  RestoreFixture fixture;
  // Holding the call keeps the request in flight, so the test can check the in-between state and
  // the ignored second request.
  fixture.service->hold(Operation::requestRestore);
  auto model = fixture.sheet({"Photos/", "Photos2/c.jpg"});
  model->setTier(RestoreTierUI::standard);
  bool requestingWhenRequested = false;
  // Records isRequesting at the moment `requested` changes, to check the order in which the two
  // flags are updated.
  QObject::connect(model.get(), &RestoreModel::requestedChanged,
                   [&] { requestingWhenRequested = model->isRequesting(); });
  model->request(fixture.restores);
  EXPECT_TRUE(model->isRequesting());
  EXPECT_FALSE(model->canRequest());
  model->request(fixture.restores);  // a second request while one is on its way does nothing
  // Exactly one call reaches the service even though request was called twice.
  ASSERT_TRUE(test::processEventsUntil([&] { return fixture.service->waiting(Operation::requestRestore) == 1; }));
  // Changed after the call was sent: the service saw 3 days and the record gets 5.
  fixture.setRestoreDays(5);  // the record reads the setting again once the request is accepted
  fixture.service->release(Operation::requestRestore);
  ASSERT_TRUE(test::processEventsUntil([&] { return model->requested(); }));

  EXPECT_TRUE(requestingWhenRequested);  // `isRequesting` is cleared last
  EXPECT_FALSE(model->isRequesting());
  EXPECT_FALSE(model->canRequest());
  EXPECT_EQ(model->error(), std::nullopt);
  EXPECT_EQ(fixture.fake->restoreRequests(), (std::vector<FakeStorageService::RestoreRequest>{
                                                 {{"bundle-1", "files/Photos2/c.jpg"}, RestoreTierUI::standard, 3}}));
  ASSERT_EQ(fixture.restores.pending().size(), 1U);
  const PendingRestore& made = fixture.restores.pending()[0];
  // The id's length is checked here, not its value.
  EXPECT_EQ(made.id.size(), 36U);
  EXPECT_EQ(made.archiveID, "20240301-120000-abcdef");
  EXPECT_EQ(made.archiveName, "Holiday");
  EXPECT_EQ(made.paths, (std::vector<std::string>{"Photos/2020/b.jpg", "Photos/a.jpg", "Photos2/c.jpg"}));
  EXPECT_EQ(made.objectKeys, (std::vector<std::string>{"bundle-1", "files/Photos2/c.jpg"}));
  EXPECT_EQ(made.tier, RestoreTierUI::standard);
  EXPECT_EQ(made.days, 5);
  EXPECT_EQ(made.requestedAt, opened);
  // Downloads 100 + 200 from Photos/ and 300 for c.jpg; the 10 GiB thaw is not part of this
  // figure.
  EXPECT_EQ(made.downloadBytes, 600);
  EXPECT_FALSE(made.ready || made.notified || made.availableUntil || made.downloadedAt);
  // The pending record is also written to disk, not only kept in memory.
  EXPECT_EQ(fixture.reread().pendingRestores(), fixture.restores.pending());
}

// Key errors show their own messages; any other failure gets the general network text.
TEST(RestoreModelRequest, AFailedRequestShowsWhyAndRecordsNothing) {
  const struct {
    std::exception_ptr error;
    std::string text;
  } cases[] = {
      {std::make_exception_ptr(KeyRejected()), std::string(KeyRejected::message)},
      {std::make_exception_ptr(SavedKeyUnavailable()), std::string(SavedKeyUnavailable::message)},
      {std::make_exception_ptr(FakeError("no network")),
       "Zephalt couldn't ask for your files. Check your internet connection and try again. Nothing was charged."},
  };
  for (const auto& c : cases) {
    RestoreFixture fixture;
    fixture.fake->setRestoreError(c.error);
    auto model = fixture.sheet({"Photos/"});
    QSignalSpy requesting(model.get(), &RestoreModel::isRequestingChanged);
    model->request(fixture.restores);
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isRequesting(); }));
    EXPECT_EQ(model->error(), c.text);
    EXPECT_FALSE(model->requested());
    EXPECT_TRUE(model->canRequest());
    // Two changes, one when the request starts and one when it ends.
    EXPECT_EQ(requesting.count(), 2);
    EXPECT_TRUE(fixture.restores.pending().empty());
    EXPECT_TRUE(fixture.reread().pendingRestores().empty());

    fixture.fake->setRestoreError(nullptr);  // trying again works, and starts by clearing the error
    model->request(fixture.restores);
    // The error is cleared as soon as request is called, before any events run.
    EXPECT_EQ(model->error(), std::nullopt);
    ASSERT_TRUE(test::processEventsUntil([&] { return model->requested(); }));
    EXPECT_EQ(fixture.restores.pending().size(), 1U);
  }
}

// Only d.txt is picked, and its bundle is deleted, so the selection is empty and request returns
// without starting anything.
TEST(RestoreModelRequest, NothingToRequestAsksNothing) {
  RestoreFixture fixture;
  auto model = fixture.sheet({"Docs/d.txt"});
  QSignalSpy requesting(model.get(), &RestoreModel::isRequestingChanged);
  model->request(fixture.restores);
  EXPECT_EQ(requesting.count(), 0);
  // Lets any posted work run before checking that nothing reached the service.
  QCoreApplication::processEvents();
  EXPECT_TRUE(fixture.fake->restoreRequests().empty());
}

TEST(RestoreModelRequest, ARequestOutlivesItsClosedSheet) {
  RestoreFixture fixture;
  fixture.service->hold(Operation::requestRestore);
  auto model = fixture.sheet({"Photos/"});
  model->request(fixture.restores);
  ASSERT_TRUE(test::processEventsUntil([&] { return fixture.service->waiting(Operation::requestRestore) == 1; }));
  // The request keeps going without the model: RestoresModel still records it once the service
  // answers.
  model.reset();  // the user closed the sheet
  fixture.service->release(Operation::requestRestore);
  ASSERT_TRUE(test::processEventsUntil([&] { return fixture.restores.pending().size() == 1; }));
  EXPECT_EQ(fixture.restores.pending()[0].paths, (std::vector<std::string>{"Photos/2020/b.jpg", "Photos/a.jpg"}));
  EXPECT_EQ(fixture.reread().pendingRestores(), fixture.restores.pending());
}

}  // namespace
}  // namespace zephalt
