/*
 * Checks the text the formatting helpers produce for counts, byte sizes, calendar days and US
 * dollar amounts. Most calls pass a locale so the expected text is fixed, while the locale tests
 * leave it out so the helpers fall back to ICU's default locale. UserLocale changes that default
 * for one scope and puts the earlier one back when it ends. Money is checked to keep US formatting
 * whatever the default locale is.
 */
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Support/TestDates.h"
#include "ZephaltUI/Format/Format.h"

namespace zephalt {
namespace {

using std::chrono::hours;
using test::utc;

/// Makes `locale` ICU's default (the user's locale) for the life of the object.
class UserLocale {
 public:
  // previous_ is filled in the member initializer, before set runs in the body, so it holds the
  // locale that was default before this object, and the destructor can restore it.
  explicit UserLocale(const char* locale) : previous_(uloc_getDefault()) { set(locale); }
  ~UserLocale() { set(previous_.c_str()); }

 private:
  // A failed change is reported with the locale's name as a non-fatal expectation, so the test
  // goes on and the destructor still runs.
  static void set(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(locale, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << locale;
  }
  // Held as its own string, copied before the default changes, so the destructor has the earlier
  // name in hand when it sets it back.
  std::string previous_;
};

// Only n == 1 takes the singular, so 0 and -1 both take the plural. Without an explicit plural the
// singular gains an "s" ("photo" gives "photos"). The number is grouped for the given locale, so
// 1234567 reads "1,234,567".
TEST(FormatCount, SingularOnlyForExactlyOne) {
  struct Case {
    std::int64_t n;
    const char* singular;
    std::optional<std::string_view> plural;
    std::string expected;
  };
  const Case cases[] = {
      {1, "file", std::nullopt, "1 file"},
      {0, "file", std::nullopt, "0 files"},
      {3, "photo", std::nullopt, "3 photos"},
      {-1, "file", std::nullopt, "-1 files"},
      {2, "child", "children", "2 children"},
      {1, "child", "children", "1 child"},
      {1'234'567, "file", std::nullopt, "1,234,567 files"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format::count(c.n, c.singular, c.plural, "en_US"), c.expected) << c.n;
}

TEST(FormatBytes, DecimalUnitsWithThePlatformsDigits) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {-1, "-1 byte"},
      {2, "2 bytes"},
      {999, "999 bytes"},
      {1'000, "1 KB"},
      {1'499, "1 KB"},
      {12'345, "12 KB"},
      {999'499, "999 KB"},
      {999'999, "1 MB"},  // rounds up to the next unit rather than "1,000 KB"
      {1'000'000, "1 MB"},
      {1'500'000, "1.5 MB"},
      {12'345'678, "12.3 MB"},
      {-1'500'000, "-1.5 MB"},
      {999'960'000, "1 GB"},
      {1'000'000'000, "1 GB"},
      {1'073'741'824, "1.07 GB"},
      {1'500'000'000, "1.5 GB"},
      {123'456'789'000, "123.46 GB"},
      {2'000'000'000'000, "2 TB"},
      {1'234'000'000'000'000, "1.23 PB"},
      {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
      {std::numeric_limits<std::int64_t>::min(), "-9.22 EB"},
  };
  for (const auto& [count, expected] : cases) EXPECT_EQ(Format::bytes(count, "en_US"), expected) << count;
}

// Here units step by 1024, so 1,023 stays in bytes and 1,024 is 1 KB. 1,048,575 is 1023.999 KB,
// which rounds up to 1 MB. 1,000,000,000,000 / 2^30 = 931.32..., shown as 931.32 GB.
TEST(FormatBytes, AllowanceUsesBinaryUnits) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {1'023, "1,023 bytes"},
      {1'024, "1 KB"},
      {1'048'575, "1 MB"},
      {1'572'864, "1.5 MB"},
      {1'073'741'824, "1 GB"},
      {1'610'612'736, "1.5 GB"},
      {107'374'182'400, "100 GB"},
      {1'000'000'000'000, "931.32 GB"},
  };
  for (const auto& [count, expected] : cases) EXPECT_EQ(Format::allowanceBytes(count, "en_US"), expected) << count;
}

TEST(FormatDay, MonthNameDayAndYearWithoutTime) {
  EXPECT_EQ(Format::day(utc(2026, 1, 5, 12), TimeZone::utc(), "en_US"), "January 5, 2026");
  // Every instant of one local day gives the same text.
  EXPECT_EQ(Format::day(utc(2026, 1, 5), TimeZone::utc(), "en_US"), "January 5, 2026");
  // The latest instant of the day still belongs to January 5, not January 6.
  EXPECT_EQ(Format::day(utc(2026, 1, 5, 23, 59, 59, 999'999), TimeZone::utc(), "en_US"), "January 5, 2026");
  // Milliseconds floor, also before 1970.
  EXPECT_EQ(Format::day(utc(1969, 12, 31, 23, 59, 59, 999'500), TimeZone::utc(), "en_US"), "December 31, 1969");
}

// The same instant falls on different days by zone: 23:30 UTC is 00:30 on January 6 at +1 h and
// 18:30 on January 5 at -5 h. 03:00 UTC on January 6 is 22:00 on January 5 at -5 h.
TEST(FormatDay, TheZoneDecidesTheDay) {
  const Date lateEvening = utc(2026, 1, 5, 23, 30);
  EXPECT_EQ(Format::day(lateEvening, TimeZone::fixed(hours{1}), "en_US"), "January 6, 2026");
  EXPECT_EQ(Format::day(lateEvening, TimeZone::fixed(hours{-5}), "en_US"), "January 5, 2026");
  EXPECT_EQ(Format::day(utc(2026, 1, 6, 3), TimeZone::fixed(hours{-5}), "en_US"), "January 5, 2026");
}

// No locale is passed. Amounts round to cents, half away from zero (1234.565 gives $1,234.57). A
// positive amount that rounds to $0.00 reads "less than $0.01". A negative one that rounds to zero
// loses its sign.
TEST(FormatMoney, USDollarsWithTwoDecimals) {
  const std::pair<const char*, std::string> cases[] = {
      {"0", "$0.00"},
      {"0.004", "less than $0.01"},
      {"0.0001", "less than $0.01"},
      {"0.005", "$0.01"},  // halves away from zero
      {"0.01", "$0.01"},
      {"0.04", "$0.04"},
      {"12.5", "$12.50"},
      {"1234.565", "$1,234.57"},
      {"1000000", "$1,000,000.00"},
      {"-0.004", "$0.00"},  // never "-$0.00", never "less than"
      {"-0.005", "-$0.01"},
      {"-3.2", "-$3.20"},
  };
  for (const auto& [amount, expected] : cases) EXPECT_EQ(Format::money(Decimal(amount)), expected) << amount;
}

TEST(FormatLocale, CountSizesAndDaysFollowTheUserLocaleMoneyDoesNot) {
  const Date day = utc(2026, 1, 5, 12);
  {
    // This object ends at the closing brace, before german is made, so german saves and later
    // restores the default the test began with.
    UserLocale english("en_US");
    EXPECT_EQ(Format::count(1'234, "file"), "1,234 files");
    EXPECT_EQ(Format::bytes(1'500'000), "1.5 MB");
    EXPECT_EQ(Format::day(day, TimeZone::utc()), "January 5, 2026");
    EXPECT_EQ(Format::money(Decimal("1234.5")), "$1,234.50");
  }
  UserLocale german("de_DE");
  // Calls without a locale use ICU's default, so in German the grouping becomes "." and the
  // decimal mark ",", while money keeps "$1,234.50".
  EXPECT_EQ(Format::count(1'234, "file"), "1.234 files");
  EXPECT_EQ(Format::bytes(1'500'000), "1,5 MB");
  EXPECT_EQ(Format::allowanceBytes(1'023), "1.023 bytes");
  EXPECT_EQ(Format::day(day, TimeZone::utc()), "5. Januar 2026");
  EXPECT_EQ(Format::money(Decimal("1234.5")), "$1,234.50");
  EXPECT_EQ(Format::money(Decimal("0.004")), "less than $0.01");
}

TEST(FormatLocale, ALocaleWithAnotherCalendarWritesItsOwnYear) {
  // Thai uses the Buddhist era by default: 2026 is 2569.
  EXPECT_NE(Format::day(utc(2026, 1, 5, 12), TimeZone::utc(), "th_TH").find("2569"), std::string::npos);
}

}  // namespace
}  // namespace zephalt
