#include <gtest/gtest.h>

#include "Support/TestDates.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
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

TEST(FindSpaceText, RelativeDatesNameTheLargestWholeUnit) {
  const Date now = utc(2025, 6, 15, 12);
  struct Case {
    Date date;
    const char* expected;
  };
  const Case cases[] = {
      {now, "now"},
      {now - 999ms, "now"},
      {now - 5s, "5 seconds ago"},
      {now - 60s, "1 minute ago"},
      {now - 5min, "5 minutes ago"},
      {now - 1h, "1 hour ago"},
      {now - 23h, "23 hours ago"},
      {now - 24h, "yesterday"},
      {now - 6 * 24h, "6 days ago"},
      {now - 7 * 24h, "last week"},
      {now - 20 * 24h, "2 weeks ago"},
      {utc(2025, 5, 15, 12), "last month"},
      {utc(2025, 3, 14, 12), "3 months ago"},
      {utc(2024, 6, 15, 12), "last year"},
      {utc(2022, 6, 16, 12), "2 years ago"},
      {now + 5min, "in 5 minutes"},
      {now + 24h, "tomorrow"},
      {now + 8 * 24h, "next week"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindSpaceText::relativeDate(c.date, now, Calendar::utc()), c.expected) << iso8601Seconds(c.date);
  EXPECT_EQ(FindSpaceText::scanned(now - 5min, now, Calendar::utc()), "Scanned 5 minutes ago");
}

TEST(FindSpaceText, HomeRelativeIsAPlainPrefix) {
  struct Case {
    const char* path;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/ana/Movies", "/home/ana", "~/Movies"},
      {"/home/ana", "/home/ana", "~"},
      {"/home/ana2/x", "/home/ana", "~2/x"},
      {"/media/ana/Backup", "/home/ana", "/media/ana/Backup"},
      {"/home/ana/x", "", "/home/ana/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(FindSpaceText::homeRelative(c.path, c.home), c.expected) << c.path;
  EXPECT_EQ(FindSpaceText::parentText("/home/ana/Movies", "/home/ana"), "~");
  EXPECT_EQ(FindSpaceText::parentText("/home/ana/Movies/Old", "/home/ana"), "~/Movies");
  EXPECT_EQ(FindSpaceText::parentText("/Movies", "/home/ana"), "/");
  EXPECT_EQ(FindSpaceText::notScannedLine({"/home/ana/Mail", "No permission"}, "/home/ana"), "~/Mail: No permission");
}

TEST(FindSpaceText, CountsAreGroupedAndNounsFollowThem) {
  EXPECT_EQ(FindSpaceText::backUpNewFiles(1), "Back up 1 new file");
  EXPECT_EQ(FindSpaceText::backUpNewFiles(1234), "Back up 1,234 new files");
  EXPECT_EQ(FindSpaceText::movedNote(1), "Moved 1 file to the Trash.");
  EXPECT_EQ(FindSpaceText::movedNote(0), "Moved 0 files to the Trash.");
  EXPECT_EQ(FindSpaceText::movedNote(12345), "Moved 12,345 files to the Trash.");
  EXPECT_EQ(FindSpaceText::lookedAt({1, 0, "/x"}), "Looked at 1 files, Zero KB so far");
  EXPECT_EQ(FindSpaceText::lookedAt({182431, 5'600'000'000, "/x"}), "Looked at 182,431 files, 5.6 GB so far");
  EXPECT_EQ(FindSpaceText::freeBytes(12'000'000'000), "Free 12 GB");
  EXPECT_EQ(FindSpaceText::notScannedTitle(1), "Not scanned (1)");
}

TEST(FindSpaceText, ListSummaries) {
  SuggestionList empty;
  EXPECT_EQ(FindSpaceText::listSummary(empty, 12), "No folder big enough to list has gone unopened for 12 months.");
  SuggestionList one;
  one.items.resize(1);
  one.totalRemovableBytes = 2'500'000'000;
  one.totalMonthlyCost = Decimal::parse("0.0025").value();
  EXPECT_EQ(FindSpaceText::listSummary(one, 12),
            "Moving all 1 folder would free about 2.5 GB and cost about less than $0.01 a month.");
  SuggestionList many = one;
  many.items.resize(1500);
  many.totalMonthlyCost = Decimal::parse("3.456").value();
  EXPECT_EQ(FindSpaceText::listSummary(many, 12),
            "Moving all 1,500 folders would free about 2.5 GB and cost about $3.46 a month.");
  EXPECT_EQ(FindSpaceText::iCloudLine(3'000'000'000),
            "3 GB in iCloud folders isn't listed: removing it here would remove it from iCloud too.");
  SpaceSuggestion photos;
  photos.bytes = 12'000'000'000;
  photos.removableBytes = 4'000'000'000;
  EXPECT_EQ(FindSpaceText::keptPhotosLine(photos), "12 GB folder, frees about 4 GB (photos stay for Amazon Photos)");
  EXPECT_EQ(FindSpaceText::monthlyCost(Decimal::parse("0.04").value()), "$0.04/month");
}

TEST(FindSpaceText, PickerEntriesAndTheSheet) {
  const char* minimums[] = {"100 MB", "500 MB", "1 GB", "5 GB"};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(FindSpaceText::minimumChoice(FindSpaceModel::minimumChoices[i]), minimums[i]);
  EXPECT_EQ(FindSpaceText::minimumChoice(2 * 1'073'741'824LL), "2 GB");
  EXPECT_EQ(FindSpaceText::staleChoice(24), "24 months");
  EXPECT_EQ(FindSpaceText::trashQuestion(3'000'000'000, "/home/ana/Old Projects"),
            "About 3 GB from \"Old Projects\" is stored in Deep Archive and hasn't changed since. It goes to the "
            "Trash, so you can still get it back until you empty the Trash.");
}

}  // namespace
}  // namespace zephalt
