#include <gtest/gtest.h>

#include <memory>

#include "ModelTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Costs/CostsModel.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {
namespace {

using std::chrono::hours;
using test::settled;
using test::storedObject;
using test::utc;

using Units::GiB;

/// Round prices, so that every expected amount can be worked out by hand: a GB-day of Deep
/// Archive costs 0.01, a request 0.001, no per-object overheads.
PriceTable roundPrices() {
  PriceTable prices;
  prices.deepArchivePerGBMonth = Decimal("0.3");
  prices.standardPerGBMonth = Decimal("3");
  prices.deepArchivePutPer1000 = Decimal("1");
  prices.retrievalStandardPerGB = Decimal("2");
  prices.retrievalBulkPerGB = Decimal("1");
  prices.restoreRequestStandardPer1000 = Decimal("10");
  prices.restoreRequestBulkPer1000 = Decimal("5");
  prices.cloudFrontPerGB = Decimal("0.5");
  prices.cloudFrontFreeBytesPerMonth = 2 * GiB;
  prices.minimumStorageDays = 180;
  return prices;
}

const Date costsNow = utc(2024, 3, 16, 12);

PendingRestore costedRestore(std::vector<std::string> keys, RestoreTierUI tier, Date requestedAt,
                             std::int64_t days = 3) {
  PendingRestore restore;
  restore.id = "R";
  restore.objectKeys = std::move(keys);
  restore.tier = tier;
  restore.requestedAt = requestedAt;
  restore.days = days;
  return restore;
}

ArchiveRecord archiveWith(std::string id, std::vector<StoredObject> objects, Date createdAt = utc(2024, 1, 1)) {
  ArchiveRecord record;
  record.id = std::move(id);
  record.name = "Archive " + record.id;
  record.createdAt = createdAt;
  record.status = ArchiveStatus::complete;
  record.objects = std::move(objects);
  return record;
}

/// `CostsModel::thisMonth` over objects and archives held in lists.
Decimal thisMonth(const std::vector<StoredObject>& objects, const std::vector<ArchiveRecord>& archives,
                  const std::vector<PendingRestore>& restores, std::int64_t downloaded, const PriceTable& prices) {
  std::vector<const StoredObject*> objectList;
  for (const StoredObject& object : objects) objectList.push_back(&object);
  std::vector<const ArchiveRecord*> archiveList;
  for (const ArchiveRecord& archive : archives) archiveList.push_back(&archive);
  return CostsModel::thisMonth(objectList, archiveList, restores, downloaded, prices, costsNow);
}

TEST(CostsModelThisMonth, CountsEachChargeOfTheMonthToDate) {
  const PriceTable prices = roundPrices();
  const auto thirty = 30 * GiB;
  const struct {
    const char* name;
    std::vector<StoredObject> objects;
    std::vector<ArchiveRecord> archives;
    std::vector<PendingRestore> restores;
    std::int64_t downloaded;
    Decimal expected;
  } cases[] = {
      {"nothing", {}, {}, {}, 0, Decimal(0)},
      // 15.5 days of 30 GB at 0.01 a GB-day; no request charge for an earlier month's upload.
      {"uploaded last month", {storedObject("a", thirty, utc(2024, 2, 1))}, {}, {}, 0, Decimal("4.65")},
      // Half a day, not a whole one, plus ceil(30 GiB / 64 MiB) + 2 = 482 requests.
      {"uploaded 12 hours ago", {storedObject("a", thirty, costsNow - hours(12))}, {}, {}, 0, Decimal("0.632")},
      {"one part", {storedObject("a", 67'108'864, costsNow)}, {}, {}, 0, Decimal("0.001")},
      {"two parts and two requests", {storedObject("a", 67'108'865, costsNow)}, {}, {}, 0, Decimal("0.004")},
      {"uploaded at the month's first instant", {storedObject("a", 0, utc(2024, 3, 1))}, {}, {}, 0, Decimal("0.001")},
      // 10 days stored, 482 requests, and 170 days of the minimum charged at deletion.
      {"uploaded and deleted early this month",
       {storedObject("a", thirty, utc(2024, 3, 1), utc(2024, 3, 11))},
       {},
       {},
       0,
       Decimal("54.482")},
      {"deleted last month", {storedObject("a", thirty, utc(2023, 12, 1), utc(2024, 2, 1))}, {}, {}, 0, Decimal(0)},
      // 30 GB: thaw 60, two requests 0.02, three days of the thawed copy 9; the unknown key is 0 bytes.
      {"standard restore",
       {},
       {archiveWith("A", {storedObject("k", thirty)})},
       {costedRestore({"k", "unknown"}, RestoreTierUI::standard, utc(2024, 3, 2))},
       0,
       Decimal("69.02")},
      {"economy restore, first archive's size wins",
       {},
       {archiveWith("A", {storedObject("k", thirty)}), archiveWith("B", {storedObject("k", 90 * GiB)})},
       {costedRestore({"k", "unknown"}, RestoreTierUI::economy, utc(2024, 3, 2))},
       0,
       Decimal("39.01")},
      {"restore of last month",
       {},
       {archiveWith("A", {storedObject("k", thirty)})},
       {costedRestore({"k"}, RestoreTierUI::standard, utc(2024, 2, 29, 23))},
       0,
       Decimal(0)},
      {"restore without known objects",
       {},
       {},
       {costedRestore({"x"}, RestoreTierUI::standard, costsNow)},
       0,
       Decimal("0.01")},
      {"downloads within the allowance", {}, {}, {}, 2 * GiB, Decimal(0)},
      {"one GB over the allowance", {}, {}, {}, 3 * GiB, Decimal("0.5")},
  };
  for (const auto& c : cases) {
    const Decimal amount = thisMonth(c.objects, c.archives, c.restores, c.downloaded, prices);
    EXPECT_EQ(settled(amount), c.expected) << c.name << ": " << amount.text();
  }
}

TEST(CostsModelThisMonth, ADeletedObjectIsChargedWithItsOverheads) {
  PriceTable prices = roundPrices();
  prices.perObjectDeepArchiveOverheadBytes = GiB;   // one more GB at the Deep Archive rate
  prices.perObjectStandardOverheadBytes = GiB / 8;  // an eighth of a GB at the standard rate
  prices.minimumStorageDays = 0;
  const std::vector<StoredObject> objects{storedObject("a", GiB, utc(2024, 2, 1), utc(2024, 3, 11))};
  // Ten days of (2 GB × 0.3 + 0.125 GB × 3) a month = 0.975 / 30 × 10.
  EXPECT_EQ(settled(thisMonth(objects, {}, {}, 0, prices)), Decimal("0.325"));
}

struct CostsFixture {
  test::TemporaryFolder folder;
  std::shared_ptr<LocalStore> store = std::make_shared<LocalStore>(folder / "store");

  CostsModel model(const PriceTable& prices = roundPrices()) { return CostsModel(*store, prices, costsNow); }
};

TEST(CostsModel, AnEmptyStoreGivesZeros) {
  CostsFixture fixture;
  auto model = fixture.model();
  EXPECT_EQ(model.projectedMonthly(), Decimal(0));
  EXPECT_EQ(model.estimatedThisMonth(), Decimal(0));
  EXPECT_EQ(model.freeDownloadUsedBytes(), 0);
  EXPECT_EQ(model.freeDownloadTotalBytes(), 2 * GiB);
  EXPECT_EQ(model.earlyDeleteCharges(), Decimal(0));
  EXPECT_EQ(model.amazonPhotoCount(), 0);
  EXPECT_TRUE(model.rows().empty());
  EXPECT_EQ(model.freeDownloadFraction(), 0.0);
  EXPECT_EQ(model.note(),
            "These numbers only count what Zephalt does. Your $5.00 spending alert from Amazon is the safety net for "
            "anything else on the account.");
}

TEST(CostsModel, RowsForArchivesWithLiveObjectsNewestFirst) {
  CostsFixture fixture;
  auto photosOnly = archiveWith("P", {}, utc(2024, 3, 1));
  photosOnly.amazonPhotos.resize(3, AmazonPhotosFile{"p.jpg", 1, {}, "s/p.jpg"});
  fixture.store->save(photosOnly);
  // All deleted, one of them this month, 170 days before its minimum ended.
  fixture.store->save(
      archiveWith("D", {storedObject("d", 30 * GiB, utc(2024, 3, 1), utc(2024, 3, 11))}, utc(2024, 3, 1)));
  fixture.store->save(archiveWith("old", {storedObject("o", 30 * GiB, utc(2023, 12, 1))}, utc(2023, 12, 1)));
  fixture.store->save(archiveWith("b-same", {storedObject("s2", GiB, utc(2024, 2, 1))}, utc(2024, 2, 1)));
  fixture.store->save(archiveWith("a-same", {storedObject("s1", GiB, utc(2024, 2, 1))}, utc(2024, 2, 1)));
  auto settings = fixture.store->settings();
  settings.budgetUSD = Decimal("12.5");
  fixture.store->setSettings(settings);

  auto model = fixture.model();
  std::vector<std::string> ids;
  for (const auto& row : model.rows()) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a-same", "b-same", "old"}));
  EXPECT_EQ(model.amazonPhotoCount(), 3);
  EXPECT_EQ(settled(model.earlyDeleteCharges()), Decimal(51));
  EXPECT_EQ(settled(model.projectedMonthly()), Decimal("9.6"));  // 32 live GB at 0.3
  // Paid through 29 May; from 16 March noon that is 73.5 days, charged as 74 days of 30 GB.
  const CostsModel::Row& old = model.rows()[2];
  EXPECT_EQ(old.name, "Archive old");
  EXPECT_EQ(settled(old.monthly), Decimal(9));
  EXPECT_EQ(old.paidThrough, utc(2024, 5, 29));
  EXPECT_EQ(settled(old.remaining), Decimal("22.2"));
  EXPECT_NE(model.note().find("Your $12.50 spending alert"), std::string::npos);
}

TEST(CostsModel, FreeDownloadsOfThisMonth) {
  const struct {
    std::int64_t allowance;
    std::vector<DownloadEntry> entries;
    std::int64_t used;
    double fraction;
  } cases[] = {
      {2 * GiB, {}, 0, 0.0},
      {2 * GiB, {{utc(2024, 3, 2), GiB}, {utc(2024, 2, 28), GiB}}, GiB, 0.5},
      {2 * GiB, {{utc(2024, 3, 2), 3 * GiB}}, 3 * GiB, 1.0},
      {0, {{utc(2024, 3, 2), GiB}}, GiB, 0.0},
  };
  for (const auto& c : cases) {
    CostsFixture fixture;
    fixture.store->setDownloadLog(DownloadLog{c.entries});
    PriceTable prices = roundPrices();
    prices.cloudFrontFreeBytesPerMonth = c.allowance;
    auto model = fixture.model(prices);
    EXPECT_EQ(model.freeDownloadUsedBytes(), c.used);
    EXPECT_EQ(model.freeDownloadTotalBytes(), c.allowance);
    EXPECT_EQ(model.freeDownloadFraction(), c.fraction);
  }
}

TEST(CostsModel, ManySmallObjectsAddUpToCentsThatEachOneRoundsAway) {
  // With the built-in prices, 10,000 live objects of 1 MiB uploaded on 1 March and 10,000 more
  // uploaded then and deleted on 11 March; the snapshot is 16 March, 12:00. A GiB-day of Deep
  // Archive costs 0.00099 / 30 = 0.000033; 1 MiB is 1/1024 GiB.
  // - Still owed, per live object: paid through 28 August (1 March + 180 days), 164.5 days after
  //   the snapshot, charged as 165 days: 0.000033 × 165 / 1024 = 0.0000053173828125; for all
  //   10,000: 0.053173828125, "$0.05".
  // - Early-delete charges, per deleted object: 170 days before 28 August, 0.000033 × 170 / 1024 =
  //   0.000005478515625; for all: 0.05478515625, "$0.05".
  // - A month of the live objects: 0.00099 × (10,000 / 1024 GiB + 10,000 × 32,768 B of overhead
  //   / 2^30 = 0.30517578125 GiB) + 0.023 × 10,000 × 8,192 B / 2^30 (= 0.0762939453125 GiB) =
  //   0.0099700927734375 + 0.0017547607421875 = 0.011724853515625, "$0.01".
  // - This month: the same monthly rate for 15.5 of 30 days (live) and 10 of 30 days (deleted),
  //   0.011724853515625 × 51 / 60 = 0.00996612548828125; 20,000 single-part uploads at 0.05 per
  //   1,000 = 1; the early-delete charges 0.05478515625; in all 1.06475128173828125, "$1.06".
  // Each object's own charge rounds to $0.00, so rounding per object would show "Nothing", no
  // note and "$0.00" this month.
  CostsFixture fixture;
  const std::int64_t mebibyte = 1'048'576;
  ArchiveRecord live = archiveWith("live", {}, utc(2024, 3, 1));
  ArchiveRecord gone = archiveWith("gone", {}, utc(2024, 3, 1));
  for (int i = 0; i < 10'000; ++i) {
    live.objects.push_back(storedObject("l" + std::to_string(i), mebibyte, utc(2024, 3, 1)));
    gone.objects.push_back(storedObject("g" + std::to_string(i), mebibyte, utc(2024, 3, 1), utc(2024, 3, 11)));
  }
  fixture.store->save(live);
  fixture.store->save(gone);
  const PriceTable& prices = PriceTable::usEast1();
  ASSERT_TRUE(roundedCents(remainingCommitment({live.objects[0]}, costsNow, prices)).isZero());
  ASSERT_TRUE(roundedCents(earlyDeleteChargesIncurred({gone.objects[0]}, prices)).isZero());

  auto model = fixture.model(prices);
  ASSERT_EQ(model.rows().size(), 1u);
  const CostsModel::Row& row = model.rows()[0];
  EXPECT_EQ(settled(row.remaining), Decimal("0.053173828125"));
  EXPECT_EQ(Format::money(row.remaining), "$0.05");
  EXPECT_EQ(row.paidThrough, utc(2024, 8, 28));
  EXPECT_EQ(settled(row.monthly), Decimal("0.011724853515625"));
  EXPECT_EQ(settled(model.projectedMonthly()), Decimal("0.011724853515625"));
  EXPECT_EQ(Format::money(model.projectedMonthly()), "$0.01");
  EXPECT_EQ(settled(model.earlyDeleteCharges()), Decimal("0.05478515625"));
  EXPECT_EQ(Format::money(model.earlyDeleteCharges()), "$0.05");
  EXPECT_EQ(settled(model.estimatedThisMonth()), Decimal("1.06475128173828125"));
  EXPECT_EQ(Format::money(model.estimatedThisMonth()), "$1.06");
}

TEST(CostsModel, ThisMonthTakesEveryArchiveRestoreAndDownload) {
  CostsFixture fixture;
  fixture.store->save(archiveWith("A", {storedObject("k", 30 * GiB, utc(2024, 2, 1))}));
  fixture.store->setPendingRestores({costedRestore({"k"}, RestoreTierUI::economy, utc(2024, 3, 2))});
  fixture.store->setDownloadLog(DownloadLog{{{utc(2024, 3, 3), 3 * GiB}}});
  // Storage 4.65, thaw 30 + 0.005, thawed copy 9, one GB of downloads over the allowance 0.5.
  EXPECT_EQ(settled(fixture.model().estimatedThisMonth()), Decimal("44.155"));
}

}  // namespace
}  // namespace zephalt
