#include <gtest/gtest.h>

#include "ZephaltCore/Json.h"
#include "ZephaltCore/JsonDocument.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltCore/Units.h"

namespace zephalt {
namespace {

TEST(PriceTable, BuiltInTableHoldsTheUsEast1ListPrices) {
  const auto& p = PriceTable::usEast1();
  EXPECT_EQ(p.deepArchivePerGBMonth, Decimal("0.00099"));
  EXPECT_EQ(p.standardPerGBMonth, Decimal("0.023"));
  EXPECT_EQ(p.deepArchivePutPer1000, Decimal("0.05"));
  EXPECT_EQ(p.retrievalStandardPerGB, Decimal("0.02"));
  EXPECT_EQ(p.retrievalBulkPerGB, Decimal("0.0025"));
  EXPECT_EQ(p.restoreRequestStandardPer1000, Decimal("0.10"));
  EXPECT_EQ(p.restoreRequestBulkPer1000, Decimal("0.025"));
  EXPECT_EQ(p.cloudFrontPerGB, Decimal("0.085"));
  EXPECT_EQ(p.cloudFrontFreeBytesPerMonth, 1'099'511'627'776);
  EXPECT_EQ(p.minimumStorageDays, 180);
  EXPECT_EQ(p.perObjectStandardOverheadBytes, 8'192);
  EXPECT_EQ(p.perObjectDeepArchiveOverheadBytes, 32'768);
  EXPECT_EQ(&p, &PriceTable::usEast1());
}

TEST(PriceTable, JsonRoundTripsAndRequiresEveryKey) {
  const auto& p = PriceTable::usEast1();
  const nlohmann::json json = p;
  EXPECT_EQ(json.at("deepArchivePerGBMonth").dump(), "0.00099");
  EXPECT_EQ(json.at("cloudFrontFreeBytesPerMonth").dump(), "1099511627776");
  EXPECT_EQ(json.get<PriceTable>(), p);
  for (const auto& [key, value] : json.items()) {
    auto missing = json;
    missing.erase(key);
    EXPECT_THROW(missing.get<PriceTable>(), JsonShapeError) << key;
  }
  auto wrongType = json;
  wrongType["cloudFrontPerGB"] = "0.085";
  EXPECT_THROW(wrongType.get<PriceTable>(), JsonShapeError);
}

TEST(Units, GigabytesAreExactBinaryGigabytes) {
  const struct {
    std::int64_t bytes;
    const char* gb;
  } cases[] = {
      {0, "0"},
      {Units::GiB, "1"},
      {Units::MiB, "0.0009765625"},
      {32'768, "0.000030517578125"},
      {8'192, "0.00000762939453125"},
      {1, "0.000000000931322574615478515625"},
      {Units::TiB + Units::GiB / 2, "1024.5"},
      {5 * Units::TiB, "5120"},
      // 40 digits exactly; 38 kept.
      {9'223'372'036'854'775'807, "8589934591.9999999990686774253845214844"},
  };
  for (const auto& c : cases) EXPECT_EQ(Units::gb(c.bytes), Decimal(c.gb)) << c.bytes;
}

TEST(Units, RoundedCentsRoundsHalvesAwayFromZero) {
  const struct {
    const char* amount;
    const char* cents;
  } cases[] = {
      {"0.005", "0.01"},
      {"0.0049", "0"},
      {"0.125", "0.13"},
      {"-0.125", "-0.13"},
      {"0.51", "0.51"},
      {"12.344", "12.34"},
      {"0.0009902056884765625", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(roundedCents(Decimal(c.amount)), Decimal(c.cents)) << c.amount;
}

}  // namespace
}  // namespace zephalt
