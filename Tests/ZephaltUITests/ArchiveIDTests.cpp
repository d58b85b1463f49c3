/*
 * Checks that newArchiveID writes the given moment as its UTC date and time, then six lower-case
 * hex digits, whatever the process time zone and C locale are. The ZoneAndLocale guard switches TZ
 * and the locale for one loop case and restores both when it goes out of scope. Other tests check
 * zero padding, the 24-hour clock, and that two ids from the same second still differ.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Support/TestDates.h"
#include "ZephaltUI/Analyze/ArchiveID.h"

namespace zephalt {
namespace {

/// Sets TZ and the C library's locale for one scope and puts both back afterwards.
class ZoneAndLocale {
 public:
  ZoneAndLocale(const char* zone, const char* locale) {
    if (const char* old = std::getenv("TZ")) oldZone_ = old;
    // The returned string is copied at once because the next setlocale call may overwrite the
    // buffer it points into.
    oldLocale_ = std::setlocale(LC_ALL, nullptr);
    ::setenv("TZ", zone, 1);
    ::tzset();
    // setlocale returns null when the system lacks the locale, so the test can report a case that
    // ran under the wrong locale.
    localeSet_ = std::setlocale(LC_ALL, locale) != nullptr;
  }
  ~ZoneAndLocale() {
    if (oldZone_) {
      ::setenv("TZ", oldZone_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    std::setlocale(LC_ALL, oldLocale_.c_str());
  }
  bool localeSet() const { return localeSet_; }

 private:
  std::optional<std::string> oldZone_;
  std::string oldLocale_;
  bool localeSet_ = false;
};

TEST(ArchiveID, IsTheUTCMomentAndSixLowerCaseHexDigitsInEveryZoneAndLocale) {
  const Date moment = test::utc(2026, 3, 14, 9, 30, 5);
  const struct {
    const char* zone;
    const char* locale;
  } cases[] = {
      {"UTC", "C"},
      {"America/New_York", "en_US.UTF-8"},
      {"Asia/Kathmandu", "C.UTF-8"},          // +05:45
      {"Pacific/Kiritimati", "en_US.UTF-8"},  // +14:00, already the next day there
      {"America/Adak", "POSIX"},              // −10:00
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.locale);
    const ZoneAndLocale scope(c.zone, c.locale);
    EXPECT_TRUE(scope.localeSet());
    const std::string id = newArchiveID(moment);
    EXPECT_THAT(id, testing::MatchesRegex("20260314-093005-[0-9a-f]{6}"));
    // 8 date digits, a dash, 6 time digits, a dash and 6 suffix digits: 8+1+6+1+6 = 22.
    EXPECT_EQ(id.size(), 22u);
  }
}

TEST(ArchiveID, PadsEveryFieldAndUsesThe24HourClock) {
  EXPECT_THAT(newArchiveID(test::utc(2027, 1, 2, 3, 4, 5)), testing::StartsWith("20270102-030405-"));
  EXPECT_THAT(newArchiveID(test::utc(2026, 12, 31, 23, 59, 59)), testing::StartsWith("20261231-235959-"));
}

TEST(ArchiveID, TwoIdsOfTheSameSecondDifferInTheSuffix) {
  const Date moment = test::utc(2026, 3, 14, 9, 30, 5);
  // Both calls get the same moment, so the timestamp parts match and only the suffix can make the
  // ids unequal.
  EXPECT_NE(newArchiveID(moment), newArchiveID(moment));
}

}  // namespace
}  // namespace zephalt
