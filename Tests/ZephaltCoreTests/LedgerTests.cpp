#include <gtest/gtest.h>

#include <cstdlib>

#include "Support/TestDates.h"
#include "ZephaltCore/Json.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/Units.h"

namespace zephalt {
namespace {

using namespace std::chrono;

using test::utc;

StoredObject object(std::int64_t bytes, Date uploadedAt, std::optional<Date> deletedAt = std::nullopt) {
  return {"archives/x/files/f", bytes, uploadedAt, false, deletedAt};
}

TEST(Ledger, MinimumPaidThroughIs180DaysAfterUpload) {
  const auto& prices = PriceTable::usEast1();
  EXPECT_EQ(minimumPaidThrough(object(1, utc(2024, 1, 1)), prices), utc(2024, 6, 29));
  ArchiveRecord archive;
  archive.createdAt = utc(2023, 5, 5, 5);
  EXPECT_EQ(minimumPaidThrough(archive, prices), utc(2023, 5, 5, 5));
  archive.objects = {object(1, utc(2024, 1, 1), utc(2024, 1, 2)), object(1, utc(2024, 3, 1), utc(2024, 3, 2)),
                     object(1, utc(2024, 2, 1))};
  EXPECT_EQ(minimumPaidThrough(archive, prices), utc(2024, 8, 28));  // all deleted or not, the latest end
}

TEST(Ledger, RemainingCommitmentCountsStartedDaysOfLiveObjects) {
  const auto& prices = PriceTable::usEast1();
  const Date uploaded = utc(2024, 1, 1);
  const Date end = utc(2024, 6, 29);
  const struct {
    Date asOf;
    const char* owed;
  } cases[] = {
      {end, "0"},
      {end + seconds{1}, "0"},
      {end - seconds{1}, "0.000033"},  // one started day
      {end - days{10}, "0.00033"},     // 0.00099 ÷ 30 × 10
      {end - days{10} - microseconds{1}, "0.000363"},
      {uploaded + seconds{1}, "0.00594"},  // all 180 days
  };
  for (const auto& c : cases) {
    EXPECT_EQ(remainingCommitment({object(Units::GiB, uploaded)}, c.asOf, prices), Decimal(c.owed));
    EXPECT_EQ(deleteQuote({object(Units::GiB, uploaded)}, c.asOf, prices), Decimal(c.owed));
  }
  const std::vector<StoredObject> mixed{object(Units::GiB, uploaded), object(2 * Units::GiB, uploaded, uploaded),
                                        object(Units::GiB / 2, utc(2024, 1, 11))};
  // 10 days of 1 GiB + 20 days of 0.5 GiB; the deleted object owes nothing.
  EXPECT_EQ(remainingCommitment(mixed, end - days{10}, prices), Decimal("0.00066"));
  EXPECT_TRUE(remainingCommitment({}, end, prices).isZero());
}

TEST(Ledger, EarlyDeletesChargeTheRestOfTheMinimumPeriod) {
  const auto& prices = PriceTable::usEast1();
  const Date uploaded = utc(2024, 1, 1);
  EXPECT_EQ(earlyDeleteChargesIncurred({object(Units::GiB, uploaded, uploaded + days{100})}, prices),
            Decimal("0.00264"));  // 80 days × 0.000033
  EXPECT_TRUE(earlyDeleteChargesIncurred({object(Units::GiB, uploaded, uploaded + days{180})}, prices).isZero());
  EXPECT_TRUE(earlyDeleteChargesIncurred({object(Units::GiB, uploaded, uploaded + days{400})}, prices).isZero());
  EXPECT_TRUE(earlyDeleteChargesIncurred({object(Units::GiB, uploaded)}, prices).isZero());
  EXPECT_EQ(earlyDeleteChargesIncurred({object(Units::GiB, uploaded, uploaded + days{179} + seconds{1})}, prices),
            Decimal("0.000033"));
}

TEST(Ledger, ChargesOfHugeObjectsOutgrowSixtyFourBitsExactly) {
  // 2^62 bytes for 180 days is about 8.3 × 10^20 byte-days, beyond a 64-bit integer:
  // 0.000033 × 180 × 2^62 / 2^30 = 0.00594 × 2^32 = 25,512,105.73824 each.
  const auto& prices = PriceTable::usEast1();
  const Date uploaded = utc(2024, 1, 1);
  const std::int64_t huge = std::int64_t{1} << 62;
  EXPECT_EQ(remainingCommitment({object(huge, uploaded), object(huge, uploaded)}, uploaded, prices),
            Decimal("51024211.47648"));
  EXPECT_EQ(earlyDeleteChargesIncurred({object(huge, uploaded, uploaded)}, prices), Decimal("25512105.73824"));
}

TEST(Ledger, ProjectedMonthlyCostCountsLiveObjectsWithOverheads) {
  const auto& prices = PriceTable::usEast1();
  const Date uploaded = utc(2024, 1, 1);
  EXPECT_EQ(projectedMonthlyCost({object(Units::GiB, uploaded), object(5 * Units::GiB, uploaded, uploaded)}, prices),
            Decimal("0.0009902056884765625"));
  EXPECT_TRUE(projectedMonthlyCost({object(Units::GiB, uploaded, uploaded)}, prices).isZero());
}

TEST(Ledger, FreeDownloadAllowanceCountsUtcCalendarMonths) {
  const DownloadLog log{{
      {utc(2024, 2, 29, 23, 59, 59), 7},
      {utc(2024, 3, 1), Units::TiB},
      {utc(2024, 3, 31, 23, 30), Units::TiB / 2},
      {utc(2024, 4, 1), 5},
      {utc(2023, 3, 15), 11},
  }};
  const auto& prices = PriceTable::usEast1();
  EXPECT_EQ(freeDownloadUsed(log, utc(2024, 3, 10), prices), (FreeDownloadUse{Units::TiB + Units::TiB / 2, 0}));
  EXPECT_EQ(freeDownloadUsed(log, utc(2024, 2, 1), prices), (FreeDownloadUse{7, Units::TiB - 7}));
  EXPECT_EQ(freeDownloadUsed(log, utc(2024, 4, 30, 23, 59, 59), prices), (FreeDownloadUse{5, Units::TiB - 5}));
  EXPECT_EQ(freeDownloadUsed(log, utc(2025, 1, 1), prices), (FreeDownloadUse{0, Units::TiB}));
  EXPECT_EQ(freeDownloadUsed({}, utc(2024, 3, 1), prices), (FreeDownloadUse{0, Units::TiB}));
}

TEST(Ledger, LateMarchDownloadCountsForMarchInAnyLocalZone) {
  const DownloadLog log{{{utc(2024, 3, 31, 23, 30), 100}}};
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  for (const char* zone : {"Asia/Tokyo", "America/Los_Angeles", "Pacific/Kiritimati"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    EXPECT_EQ(freeDownloadUsed(log, utc(2024, 3, 1), PriceTable::usEast1()).usedBytes, 100) << zone;
    EXPECT_EQ(freeDownloadUsed(log, utc(2024, 4, 1), PriceTable::usEast1()).usedBytes, 0) << zone;
  }
  previous ? ::setenv("TZ", saved.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
}

TEST(Ledger, DownloadCostChargesOnlyBeyondTheAllowance) {
  const struct {
    std::int64_t bytes;
    std::int64_t used;
    const char* cost;
  } cases[] = {
      {10 * Units::GiB, Units::TiB - 4 * Units::GiB, "0.51"},
      {10 * Units::GiB, 0, "0"},
      {Units::TiB, 0, "0"},
      {Units::TiB + Units::GiB, 0, "0.085"},
      {Units::GiB, 2 * Units::TiB, "0.085"},  // over-used allowance gives no credit
      {0, 2 * Units::TiB, "0"},
      {1, Units::TiB, "0.000000000079162418842315673828125"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(downloadCost(c.bytes, c.used, PriceTable::usEast1()), Decimal(c.cost)) << c.bytes << " " << c.used;
}

TEST(Ledger, DownloadLogJsonRoundTripsWithDatesSince2001) {
  const DownloadLog log{{{utc(2001, 1, 1, 0, 0, 1), 42}, {utc(2024, 3, 31, 23, 30) + milliseconds{120}, 7}}};
  JsonWriter writer(JsonWriter::Style::compact);
  writeJson(writer, log, DateForm::secondsSince2001);
  EXPECT_EQ(writer.text(), R"({"entries":[{"bytes":42,"date":1},{"bytes":7,"date":733620600.12}]})");
  const auto read = [](std::string text) {
    JsonReader reader(text);
    return readJson<DownloadLog>(reader, DateForm::secondsSince2001);
  };
  EXPECT_EQ(read(writer.text()), log);
  EXPECT_EQ(read(R"({"entries":[],"other":1})"), DownloadLog{});
  EXPECT_THROW(read(R"({})"), JsonShapeError);
  EXPECT_THROW(read(R"({"entries":null})"), JsonShapeError);
  EXPECT_THROW(read(R"({"entries":[{"date":1}]})"), JsonShapeError);
  EXPECT_THROW(read(R"({"entries":[{"bytes":1.5,"date":1}]})"), JsonShapeError);
}

}  // namespace
}  // namespace zephalt
