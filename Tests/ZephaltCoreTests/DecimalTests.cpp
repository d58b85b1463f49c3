#include <gtest/gtest.h>

#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

TEST(Decimal, RoundsHalvesAwayFromZero) {
  const struct {
    const char* value;
    int places;
    const char* expected;
  } cases[] = {
      {"1.005", 2, "1.01"},  {"2.675", 2, "2.68"},  {"-0.125", 2, "-0.13"}, {"0.004999", 2, "0"},
      {"0.005", 2, "0.01"},  {"-0.005", 2, "-0.01"}, {"12.5", 0, "13"},     {"1234.5678", 3, "1234.568"},
      {"0.0009902056884765625", 2, "0"},             {"99.995", 2, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal(c.value).rounded(c.places).text(), c.expected) << c.value;
}

TEST(Decimal, ExactArithmeticAndPlainText) {
  EXPECT_EQ((Decimal("0.1") + Decimal("0.2")).text(), "0.3");
  EXPECT_EQ((Decimal("0.00099") / Decimal(1073741824) * Decimal(1073741824)).text(), "0.00099");
  EXPECT_EQ((Decimal("0.0023") * Decimal(3) / Decimal(30) * Decimal(10)).text(), "0.0023");
  EXPECT_EQ(Decimal("1e-7").text(), "0.0000001");
  EXPECT_EQ(Decimal("12.50").text(), "12.5");
  EXPECT_EQ(Decimal("5").text(), "5");
  EXPECT_EQ(Decimal("-1200").text(), "-1200");
  EXPECT_EQ(Decimal(0).text(), "0");
  EXPECT_LT(Decimal("0.1"), Decimal("0.10001"));
  EXPECT_EQ(Decimal("1.50"), Decimal("1.5"));
}

TEST(Decimal, RefusesTextThatIsNotANumber) {
  for (const char* text : {"", "abc", "1.2.3", "1e", "--1", "nan", "inf", " 1"})
    EXPECT_FALSE(Decimal::parse(text)) << text;
  EXPECT_THROW(Decimal("x"), std::invalid_argument);
}

TEST(Decimal, JsonKeepsTheShortestText) {
  EXPECT_EQ(nlohmann::json(Decimal("0.1")).dump(), "0.1");
  EXPECT_EQ(nlohmann::json(Decimal("5")).dump(), "5");
  EXPECT_EQ(nlohmann::json::parse("0.1").get<Decimal>().text(), "0.1");
  EXPECT_EQ(nlohmann::json::parse("12").get<Decimal>().text(), "12");
  EXPECT_THROW(nlohmann::json::parse("\"1\"").get<Decimal>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace zephalt
