/*
 * Checks the upload cost figures to the last decimal digit against the us-east-1 price table. It
 * covers request counts per object, the part size that keeps multipart uploads within the part
 * limit, and monthly storage with per-object overheads. It also covers the totals from
 * estimateUpload, whose third argument the figures fit as the number of days a temporary restore
 * copy is kept.
 */
#include <gtest/gtest.h>

#include "ZephaltCore/CostEstimator.h"

namespace zephalt {
namespace {

// Base part size for most cases: 64 MiB.
constexpr std::int64_t part = 64 * Units::MiB;

TEST(CostEstimator, RequestCountPerObject) {
  // The counts fit one request for an object of at most one part, and the part count plus two
  // beyond that. For example, 64 MiB plus one byte is two parts and four requests, and one GiB is
  // 16 parts and 18 requests.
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
  // 640,000 MiB plus one byte does not fit in 10,000 parts of 64 MiB, so the part grows by a whole
  // MiB. 5 TiB is 5,242,880 MiB, and 524.288 MiB per part rounds up to 525.
  EXPECT_EQ(partSizeForObject(625 * Units::GiB + 1, part), 65 * Units::MiB);
  EXPECT_EQ(partSizeForObject(5 * Units::TiB, part), 525 * Units::MiB);
  // Sweeps sizes around and well past the point where parts must grow, checking for whole-MiB
  // parts, at most maxMultipartParts parts and at most two extra requests.
  for (std::int64_t bytes = 600 * Units::GiB; bytes <= 6 * Units::TiB; bytes += 7 * Units::GiB + 12'345) {
    const auto size = partSizeForObject(bytes, part);
    EXPECT_EQ(size % Units::MiB, 0) << bytes;
    EXPECT_LE((bytes + size - 1) / size, maxMultipartParts) << bytes;
    EXPECT_LE(requestCount(bytes, part), maxMultipartParts + 2) << bytes;
  }
  // A base part that is already large enough is kept as given.
  EXPECT_EQ(partSizeForObject(Units::TiB, 8 * Units::GiB), 8 * Units::GiB);
}

TEST(CostEstimator, MonthlyStorageCountsBytesAndPerObjectOverheads) {
  const auto& prices = PriceTable::usEast1();
  // 0.00099 × (1 + 32,768 ÷ GiB) + 0.023 × 8,192 ÷ GiB
  EXPECT_EQ(monthlyStorageCost(Units::GiB, 1, prices), Decimal("0.0009902056884765625"));
  // With no objects there is no overhead, so 10 GiB at 0.00099 per GiB-month is just 0.0099.
  EXPECT_EQ(monthlyStorageCost(10 * Units::GiB, 0, prices), Decimal("0.0099"));
  EXPECT_TRUE(monthlyStorageCost(0, 0, prices).isZero());
  // Overheads alone for two empty objects: twice the per-object term of the formula above.
  EXPECT_EQ(monthlyStorageCost(0, 2, prices), Decimal("0.000000411376953125"));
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
  // 18 requests at 0.05 per 1,000 give 0.0009.
  EXPECT_EQ(e.uploadCost, Decimal("0.0009"));
  EXPECT_EQ(e.monthlyStorage, Decimal("0.0009902056884765625"));
  // Six times the monthly figure.
  EXPECT_EQ(e.sixMonthMinimum, Decimal("0.005941234130859375"));
  EXPECT_EQ(e.restoreRetrievalStandard, Decimal("0.0201"));
  EXPECT_EQ(e.restoreRetrievalBulk, Decimal("0.002525"));
  // Fits 0.023 per GiB-month for three days out of thirty.
  EXPECT_EQ(e.restoreTemporaryCopy, Decimal("0.0023"));
}

TEST(CostEstimator, SumsRequestsBytesAndOverheadsOverObjects) {
  const std::vector<ObjectSpec> objects{
      {"archives/x/bundles/bundle-0001.zip", 110}, {"archives/x/files/a", part + 1}, {"archives/x/files/b", 0}};
  const auto e = estimateUpload(objects, PriceTable::usEast1(), 10);
  EXPECT_EQ(e.objectCount, 3);
  // 110 plus part plus 1 plus 0.
  EXPECT_EQ(e.storedBytes, part + 111);
  // 1 + 4 + 1 requests at 0.05 per 1,000.
  EXPECT_EQ(e.uploadCost, Decimal("0.0003"));
  // Reference values from Python's decimal module (38 digits, halves up), step by step as the
  // formulas are written.
  EXPECT_EQ(e.monthlyStorage, Decimal("0.00006249216777272522449493408203125"));
  EXPECT_EQ(e.sixMonthMinimum, Decimal("0.0003749530066363513469696044921875"));
  EXPECT_EQ(e.restoreRetrievalStandard, Decimal("0.0015500020675361156463623046875"));
  EXPECT_EQ(e.restoreRetrievalBulk, Decimal("0.0002312502584420144557952880859375"));
  // Ten thirtieths do not terminate: the one figure here rounded to 38 digits.
  EXPECT_EQ(e.restoreTemporaryCopy, Decimal("0.00047916745922217766443888346354166666667"));
}

TEST(CostEstimator, HonoursTheGivenTable) {
  auto prices = PriceTable::usEast1();
  prices.deepArchivePerGBMonth = Decimal("0.002");
  prices.perObjectDeepArchiveOverheadBytes = 0;
  prices.perObjectStandardOverheadBytes = 0;
  prices.minimumStorageDays = 90;  // the six-month minimum stays six months
  const auto e = estimateUpload({{"k", 2 * Units::GiB}}, prices, 0);
  // 2 GiB at 0.002 per GiB-month, with the overheads removed, gives 0.004 a month.
  EXPECT_EQ(e.monthlyStorage, Decimal("0.004"));
  EXPECT_EQ(e.sixMonthMinimum, Decimal("0.024"));
  // With zero days the temporary copy costs nothing.
  EXPECT_TRUE(e.restoreTemporaryCopy.isZero());
}

}  // namespace
}  // namespace zephalt
