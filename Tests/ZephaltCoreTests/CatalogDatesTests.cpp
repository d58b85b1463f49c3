/*
 * Pins down the catalog date text: exactly three fraction digits and a trailing Z, floored to the
 * millisecond on write and parsed strictly on read. Calls made from several threads at once must
 * give the same results.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Support/TestDates.h"
#include "ZephaltCore/CatalogDates.h"

namespace zephalt {
namespace {

using namespace std::chrono;

using test::utc;

TEST(CatalogDates, WritesThreeDigitsOfMilliseconds) {
  // The last argument of utc is in microseconds, so 120000 becomes .120, and 999999 is floored to
  // .999 rather than rounded up to the next second.
  EXPECT_EQ(CatalogDates::string(utc(2024, 3, 5, 14, 7, 9, 120000)), "2024-03-05T14:07:09.120Z");
  EXPECT_EQ(CatalogDates::string(utc(2024, 3, 5, 14, 7, 9)), "2024-03-05T14:07:09.000Z");
  EXPECT_EQ(CatalogDates::string(utc(1969, 12, 31, 23, 59, 59, 999999)), "1969-12-31T23:59:59.999Z");
}

TEST(CatalogDates, TruncationFloorsAndIsIdempotent) {
  const struct {
    Date input;
    Date expected;
  } cases[] = {
      {utc(2024, 3, 5, 14, 7, 9, 120999), utc(2024, 3, 5, 14, 7, 9, 120000)},
      {utc(2024, 3, 5, 14, 7, 9, 999999), utc(2024, 3, 5, 14, 7, 9, 999000)},
      {Date{microseconds{-1}}, Date{microseconds{-1000}}},  // before 1970 it still goes down
      {Date{microseconds{-1500}}, Date{microseconds{-2000}}},
      {Date{microseconds{-2000}}, Date{microseconds{-2000}}},
  };
  // A second truncation must change nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(CatalogDates::truncate(c.input), c.expected);
    EXPECT_EQ(CatalogDates::truncate(CatalogDates::truncate(c.input)), c.expected);
  }
}

TEST(CatalogDates, ParsesOnlyTheExactForm) {
  EXPECT_EQ(CatalogDates::date("2024-03-05T14:07:09.120Z"), utc(2024, 3, 5, 14, 7, 9, 120000));
  // Rejected here: no fraction, two or four fraction digits, a numeric offset, an impossible day
  // or month, a space in place of T, empty text and hour 24.
  for (const char* text : {"2024-03-05T14:07:09Z", "2024-03-05T14:07:09.12Z", "2024-03-05T14:07:09.1200Z",
                           "2024-03-05T14:07:09.120+01:00", "2024-02-30T00:00:00.000Z", "2024-13-01T00:00:00.000Z",
                           "2024-03-05 14:07:09.120Z", "", "2024-03-05T24:00:00.000Z"})
    EXPECT_FALSE(CatalogDates::date(text)) << text;
}

TEST(CatalogDates, RoundTripsThroughText) {
  const Date date = utc(1999, 12, 31, 23, 59, 59, 999000);
  EXPECT_EQ(CatalogDates::date(CatalogDates::string(date)), date);
}

TEST(CatalogDates, ConcurrentUseGivesTheSameResults) {
  std::vector<std::thread> threads;
  // Shared by all threads, hence atomic.
  std::atomic<int> mismatches = 0;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Steps of 1234567 microseconds give each thread its own dates with varied sub-millisecond
        // parts. A write followed by a read must therefore equal the floored date.
        const Date date = utc(2020, 1, 1, 0, 0, 0) + microseconds{(t * 2000 + i) * 1234567LL};
        if (CatalogDates::date(CatalogDates::string(date)) != CatalogDates::truncate(date)) ++mismatches;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace zephalt
