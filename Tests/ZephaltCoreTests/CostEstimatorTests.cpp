#include <gtest/gtest.h>

#include "ZephaltCore/CostEstimator.h"

namespace zephalt {
namespace {

constexpr std::int64_t part = 64 * Units::MiB;

TEST(CostEstimator, RequestCountPerObject) {
  const struct {
    std::int64_t bytes;
    std::int64_t requests;
  } cases[] = {
      {0, 1},
      {1, 1},
      {part, 1},
      {part + 1, 4},
      {Units::GiB, 18},
      {625 * Units::GiB, 10'002},     // exactly 10,000 parts of 64 MiB
      {625 * Units::GiB + 1, 9'849},  // 65 MiB parts: 9,847 of them
      {5 * Units::TiB, 9'989},        // 525 MiB parts
  };
  for (const auto& c : cases) EXPECT_EQ(requestCount(c.bytes, part), c.requests) << c.bytes;
}

TEST(CostEstimator, PartSizeGrowsSoNoObjectNeedsMoreThanTenThousandParts) {
  EXPECT_EQ(partSizeForObject(0, part), part);
  EXPECT_EQ(partSizeForObject(625 * Units::GiB, part), part);
  EXPECT_EQ(partSizeForObject(625 * Units::GiB + 1, part), 65 * Units::MiB);
  EXPECT_EQ(partSizeForObject(5 * Units::TiB, part), 525 * Units::MiB);
  for (std::int64_t bytes = 600 * Units::GiB; bytes <= 6 * Units::TiB; bytes += 7 * Units::GiB + 12'345) {
    const auto size = partSizeForObject(bytes, part);
    EXPECT_EQ(size % Units::MiB, 0) << bytes;
    EXPECT_LE((bytes + size - 1) / size, maxMultipartParts) << bytes;
    EXPECT_LE(requestCount(bytes, part), maxMultipartParts + 2) << bytes;
  }
  EXPECT_EQ(partSizeForObject(Units::TiB, 8 * Units::GiB), 8 * Units::GiB);
}

TEST(CostEstimator, MonthlyStorageCountsBytesAndPerObjectOverheads) {
  const auto& prices = PriceTable::usEast1();
  // 0.00099 × (1 + 32,768 ÷ GiB) + 0.023 × 8,192 ÷ GiB
  EXPECT_EQ(monthlyStorageCost(Units::GiB, 1, prices).text(), "0.0009902056884765625");
  EXPECT_EQ(monthlyStorageCost(10 * Units::GiB, 0, prices).text(), "0.0099");
  EXPECT_TRUE(monthlyStorageCost(0, 0, prices).isZero());
  EXPECT_EQ(monthlyStorageCost(0, 2, prices).text(), "0.000000411376953125");
}

TEST(CostEstimator, NoObjectsCostNothing) {
  const auto estimate = estimateUpload({}, PriceTable::usEast1(), 3);
  EXPECT_EQ(estimate, UploadEstimate{});
  EXPECT_TRUE(estimate.monthlyStorage.isZero());
}

TEST(CostEstimator, OneGibibyteObjectToTheLastDigit) {
  const auto e = estimateUpload({{"archives/x/files/big", Units::GiB}}, PriceTable::usEast1(), 3);
  EXPECT_EQ(e.objectCount, 1);
  EXPECT_EQ(e.storedBytes, Units::GiB);
  EXPECT_EQ(e.restoreDownloadBytes, Units::GiB);
  EXPECT_EQ(e.uploadCost.text(), "0.0009");
  EXPECT_EQ(e.monthlyStorage.text(), "0.0009902056884765625");
  EXPECT_EQ(e.sixMonthMinimum.text(), "0.005941234130859375");
  EXPECT_EQ(e.restoreRetrievalStandard.text(), "0.0201");
  EXPECT_EQ(e.restoreRetrievalBulk.text(), "0.002525");
  EXPECT_EQ(e.restoreTemporaryCopy.text(), "0.0023");
}

TEST(CostEstimator, SumsRequestsBytesAndOverheadsOverObjects) {
  const std::vector<ObjectSpec> objects{
      {"archives/x/bundles/bundle-0001.zip", 110}, {"archives/x/files/a", part + 1}, {"archives/x/files/b", 0}};
  const auto e = estimateUpload(objects, PriceTable::usEast1(), 10);
  EXPECT_EQ(e.objectCount, 3);
  EXPECT_EQ(e.storedBytes, part + 111);
  // 1 + 4 + 1 requests at 0.05 per 1,000.
  EXPECT_EQ(e.uploadCost.text(), "0.0003");
  EXPECT_EQ(e.monthlyStorage, monthlyStorageCost(part + 111, 3, PriceTable::usEast1()));
  EXPECT_EQ(e.sixMonthMinimum, e.monthlyStorage * Decimal(6));
  const Decimal g = Units::gb(part + 111);
  EXPECT_EQ(e.restoreRetrievalStandard, g * Decimal("0.02") + Decimal("0.0003"));
  EXPECT_EQ(e.restoreRetrievalBulk, g * Decimal("0.0025") + Decimal("0.000075"));
  EXPECT_EQ(e.restoreTemporaryCopy, g * Decimal("0.023") * Decimal(10) / Decimal(30));
}

TEST(CostEstimator, HonoursTheGivenTable) {
  auto prices = PriceTable::usEast1();
  prices.deepArchivePerGBMonth = Decimal("0.002");
  prices.perObjectDeepArchiveOverheadBytes = 0;
  prices.perObjectStandardOverheadBytes = 0;
  prices.minimumStorageDays = 90;  // the six-month minimum stays six months
  const auto e = estimateUpload({{"k", 2 * Units::GiB}}, prices, 0);
  EXPECT_EQ(e.monthlyStorage.text(), "0.004");
  EXPECT_EQ(e.sixMonthMinimum.text(), "0.024");
  EXPECT_TRUE(e.restoreTemporaryCopy.isZero());
}

}  // namespace
}  // namespace zephalt
