/*
 * Tests the Date helpers and Calendar. It covers conversion to and from seconds since the 2001
 * reference across the whole supported range, whole-second ISO 8601 text, and parsing of internet
 * date-times with offsets and fractions. It also covers month arithmetic that clamps the day, and
 * wall-clock fields in fixed and local time zones.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Date.h"

namespace zephalt {
namespace {

using namespace std::chrono;

TEST(Date, SecondsSince2001RoundTripEveryMillisecondDate) {
  const Date base = Calendar::utc().date({2024, 3, 5, 14, 7, 9, 0});
  // Covers zero, sub-second and negative offsets, plus ones far from the base in both directions.
  for (long long ms : {0LL, 1LL, 120LL, 999LL, 123456789LL, -1LL, -978307200001LL, 5'000'000'000'000LL}) {
    const Date date = base + milliseconds{ms};
    EXPECT_EQ(dateFromSecondsSince2001(secondsSince2001(date)), date) << ms;
  }
  EXPECT_EQ(secondsSince2001(referenceDate2001), 0.0);
  EXPECT_EQ(secondsSince2001(distantPast()), -63114076800.0);
  // A value beyond the representable date range yields no date.
  EXPECT_FALSE(dateFromSecondsSince2001(1e300));
}

TEST(Date, SecondsSince2001RoundTripMillisecondDatesFarFrom2001) {
  // Beyond about 270 years from 2001 a double no longer tells neighbouring microseconds apart.
  std::mt19937_64 random(11);
  // Random dates are drawn between distantPast and the end of year 9999 with a fixed seed, so any
  // failure reproduces.
  const auto first = duration_cast<milliseconds>(distantPast().time_since_epoch()).count();
  const auto last = duration_cast<milliseconds>(sys_days{year{9999} / 12 / 31}.time_since_epoch()).count();
  std::vector<Date> dates{distantPast(), distantPast() + milliseconds{1},
                          Date{sys_days{year{9999} / 12 / 31}} - milliseconds{1}};
  for (int i = 0; i < 100'000; ++i)
    dates.push_back(Date{milliseconds{std::uniform_int_distribution<long long>(first, last)(random)}});
  // ASSERT stops at the first mismatch, so one bad conversion does not flood the output with
  // 100,000 messages.
  for (const auto date : dates)
    ASSERT_EQ(dateFromSecondsSince2001(secondsSince2001(date)), date) << date.time_since_epoch().count();
  // Near 2001 every microsecond still comes back.
  for (long long us : {1LL, 1500LL, -999LL, 123456789012345LL})
    EXPECT_EQ(dateFromSecondsSince2001(secondsSince2001(referenceDate2001 + microseconds{us})),
              referenceDate2001 + microseconds{us});
}

TEST(Date, IsoTextWithoutFraction) {
  // The fraction is dropped, not rounded, and a microsecond before 1970 floors to the previous
  // whole second.
  EXPECT_EQ(iso8601Seconds(Calendar::utc().date({2024, 3, 5, 14, 7, 9, 999999})), "2024-03-05T14:07:09Z");
  EXPECT_EQ(iso8601Seconds(Date{microseconds{-1}}), "1969-12-31T23:59:59Z");
}

TEST(Date, ParsesInternetDateTimes) {
  const Date base = Date{sys_days{year{2026} / 12 / 14}} + 15h + 30min;
  // Offsets are accepted with or without a colon, but the hours must have two digits. Fractions of
  // any length are cut to microseconds, as .123456789 shows. A missing zone, a space in place of
  // T, an empty fraction, an impossible day, hour 24 and trailing text are all rejected.
  const struct {
    const char* text;
    std::optional<Date> date;
  } cases[] = {
      {"2026-12-14T15:30:00Z", base},
      {"2026-12-14T15:30:00.25Z", base + 250ms},
      {"2026-12-14T15:30:00.123456789Z", base + 123456us},
      {"2026-12-14T17:30:00+02:00", base},
      {"2026-12-14T10:00:00-0530", base},
      {"1969-12-31T23:59:59.5Z", Date{-500ms}},
      {"2026-12-14T15:30:00", std::nullopt},
      {"2026-12-14 15:30:00Z", std::nullopt},
      {"2026-12-14T15:30:00.Z", std::nullopt},
      {"2026-02-30T10:00:00Z", std::nullopt},
      {"2026-12-14T24:00:00Z", std::nullopt},
      {"2026-12-14T15:30:00Zx", std::nullopt},
      {"2026-12-14T15:30:00+2:00", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dateFromISO8601(c.text), c.date) << c.text;
}

TEST(Calendar, AddingMonthsClampsTheDay) {
  const auto calendar = Calendar::utc();
  const struct {
    DateComponents from;
    int months;
    DateComponents expected;
  } cases[] = {
      {{2024, 1, 31, 10, 0, 0, 0}, 1, {2024, 2, 29, 10, 0, 0, 0}},
      {{2023, 1, 31, 10, 0, 0, 0}, 1, {2023, 2, 28, 10, 0, 0, 0}},
      {{2024, 3, 31, 0, 0, 0, 0}, -1, {2024, 2, 29, 0, 0, 0, 0}},
      {{2024, 12, 15, 0, 0, 0, 0}, 1, {2025, 1, 15, 0, 0, 0, 0}},
      {{2024, 1, 15, 0, 0, 0, 0}, -13, {2022, 12, 15, 0, 0, 0, 0}},
      {{2024, 5, 31, 0, 0, 0, 0}, -12, {2023, 5, 31, 0, 0, 0, 0}},
  };
  // Day 31 clamps to the last day of a shorter month: 29 in a leap February and 28 otherwise.
  // Negative counts and year crossings work the same way.
  for (const auto& c : cases)
    EXPECT_EQ(calendar.components(calendar.addingMonths(calendar.date(c.from), c.months)), c.expected);
}

TEST(Calendar, ZonesShiftWallClockFields) {
  const Date instant = Calendar::utc().date({2024, 3, 31, 23, 30, 0, 0});
  // At UTC+2 the instant 23:30 UTC falls at 01:30 on the next day, so the month rolls over. At
  // UTC-5 it is still the 31st.
  EXPECT_EQ(Calendar(TimeZone::fixed(hours{2})).components(instant).month, 4);
  EXPECT_EQ(Calendar(TimeZone::fixed(hours{-5})).components(instant).day, 31);
  // The month start in UTC+2 is local midnight, which is two hours earlier in UTC.
  EXPECT_EQ(Calendar(TimeZone::fixed(hours{2})).startOfMonth(instant),
            Calendar::utc().date({2024, 3, 31, 22, 0, 0, 0}));

  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // local() reads the TZ variable set above, and the test sets TZ back to UTC at the end so later
  // tests run in UTC.
  const Calendar local(TimeZone::local());
  EXPECT_EQ(local.components(instant).hour, 1);  // summer time began that day: UTC+2
  EXPECT_EQ(local.date(local.components(instant)), instant);
  // In winter Berlin is UTC+1, so noon UTC reads as hour 13.
  EXPECT_EQ(local.components(Calendar::utc().date({2024, 1, 10, 12, 0, 0, 0})).hour, 13);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

}  // namespace
}  // namespace zephalt
