#include <gtest/gtest.h>

#include "Support/TestDates.h"
#include "ZephaltUI/FindSpace/FindSpaceText.h"

namespace zephalt {
namespace {

using test::utc;
using namespace std::chrono_literals;

TEST(FindSpaceText, AgeInWholeCalendarMonths) {
  const Date now = utc(2025, 6, 15, 12);
  struct Case {
    Date date;
    const char* expected;
  };
  const Case cases[] = {
      {distantPast(), "No dates found"},
      {distantPast() - 1s, "No dates found"},
      {distantPast() + 1s, "Not opened in 2024 years"},
      {utc(2025, 4, 16, 12), "Opened recently"},  // 1 month and 29 days
      {utc(2025, 4, 15, 12, 0, 1), "Opened recently"},
      {utc(2025, 4, 15, 12), "Not opened in 2 months"},
      {utc(2023, 7, 15, 12), "Not opened in 23 months"},
      {utc(2023, 6, 15, 12), "Not opened in 2 years"},
      {utc(2022, 7, 15, 12), "Not opened in 2 years"},  // 35 months
      {utc(2022, 6, 15, 12), "Not opened in 3 years"},
      {now, "Opened recently"},
      {utc(2026, 1, 1), "Opened recently"},  // in the future
      {utc(2031, 1, 1), "Opened recently"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindSpaceText::age(c.date, now, Calendar::utc()), c.expected);
}

TEST(FindSpaceText, WholeMonthsClampTheDayLikeTheCalendar) {
  struct Case {
    Date from, to;
    std::int64_t expected;
  };
  const Case cases[] = {
      {utc(2025, 1, 31), utc(2025, 2, 28), 1},  // 31 January + 1 month = 28 February
      {utc(2025, 1, 31), utc(2025, 2, 27, 23), 0}, {utc(2025, 3, 15), utc(2025, 5, 14, 23, 59), 1},
      {utc(2025, 3, 15), utc(2025, 5, 15), 2},     {utc(2024, 2, 29), utc(2025, 2, 28), 12},
      {utc(2025, 3, 15), utc(2025, 1, 20), -1},    {utc(2025, 3, 15), utc(2025, 1, 15), -2},
      {utc(2025, 2, 1), utc(2025, 1, 31, 23), 0},  {utc(2000, 1, 1), utc(2025, 1, 1), 300},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindSpaceText::wholeMonths(c.from, c.to, Calendar::utc()), c.expected)
        << iso8601Seconds(c.from) << " to " << iso8601Seconds(c.to);
}

TEST(FindSpaceText, MonthsAreCountedOnTheCalendarsWallClock) {
  // 23:00 UTC on 28 February is already 1 March in a zone two hours ahead, and a month after
  // 1 March is 1 April, later than 31 March there.
  const Date from = utc(2025, 2, 28, 23);
  const Date to = utc(2025, 3, 31);
  EXPECT_EQ(FindSpaceText::wholeMonths(from, to, Calendar::utc()), 1);
  EXPECT_EQ(FindSpaceText::wholeMonths(from, to, Calendar(TimeZone::fixed(2h))), 0);
}

}  // namespace
}  // namespace zephalt
