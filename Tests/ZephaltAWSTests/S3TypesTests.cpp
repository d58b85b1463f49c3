#include <gtest/gtest.h>

#include <clocale>

#include "Support/TestDates.h"
#include "ZephaltAWS/S3Types.h"

namespace zephalt {
namespace {

using namespace std::chrono;

using test::utc;

TEST(HTTPDate, ReadsTheHTTPFormInEveryZoneSpelling) {
  const struct {
    std::string_view text;
    std::optional<Date> expected;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", utc(1994, 11, 6, 8, 49, 37)},
      {"Fri, 21 Dec 2012 00:00:00 GMT", utc(2012, 12, 21, 0, 0, 0)},
      {"Thu, 29 Feb 2024 23:59:59 UTC", utc(2024, 2, 29, 23, 59, 59)},
      {"Mon, 1 Jan 2024 10:00:00 GMT", utc(2024, 1, 1, 10, 0, 0)},
      {"Mon, 01 Jan 2024 10:00:00 GMT+01:00", utc(2024, 1, 1, 9, 0, 0)},
      {"Mon, 01 Jan 2024 10:00:00 GMT-0530", utc(2024, 1, 1, 15, 30, 0)},
      {"Mon, 01 Jan 2024 10:00:00 GMT-5", utc(2024, 1, 1, 15, 0, 0)},
      // The day name is not checked against the date, as the platform's formatter does not.
      {"Sun, 01 Jan 2024 10:00:00 GMT", utc(2024, 1, 1, 10, 0, 0)},
      {"", std::nullopt},
      {"2024-01-01T10:00:00Z", std::nullopt},
      {"Mon, 01 Jan 2024 10:00:00", std::nullopt},
      {"Mon, 01 Jan 2024 10:00:00 PST", std::nullopt},
      {"Mon, 01 Jan 2024 10:00:00 GMT ", std::nullopt},
      {"Xyz, 01 Jan 2024 10:00:00 GMT", std::nullopt},
      {"Mon, 01 Foo 2024 10:00:00 GMT", std::nullopt},
      {"Mon, 01 jan 2024 10:00:00 GMT", std::nullopt},
      {"Thu, 29 Feb 2023 10:00:00 GMT", std::nullopt},
      {"Mon, 32 Jan 2024 10:00:00 GMT", std::nullopt},
      {"Mon, 01 Jan 2024 24:00:00 GMT", std::nullopt},
      {"Mon, 01 Jan 2024 10:60:00 GMT", std::nullopt},
      {"Mon, 01 Jan 2024 10:00:60 GMT", std::nullopt},
      {"Mon, 01 Jan 24 10:00:00 GMT", std::nullopt},
      {"Monday, 01 Jan 2024 10:00:00 GMT", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(httpDate(c.text), c.expected) << c.text;
}

TEST(HTTPDate, DoesNotDependOnTheProcessLocale) {
  // A German locale would name the month "Dez" and the day "Fr"; the reader must not care.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) std::setlocale(LC_ALL, "C.UTF-8");
  const auto date = httpDate("Fri, 21 Dec 2012 00:00:00 GMT");
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(date, utc(2012, 12, 21, 0, 0, 0));
}

TEST(RestoreState, ReadsTheRestoreHeader) {
  const struct {
    std::optional<std::string_view> header;
    RestoreState expected;
  } cases[] = {
      {std::nullopt, RestoreState::notRequested()},
      {"", RestoreState::notRequested()},
      {R"(expiry-date="Fri, 21 Dec 2012 00:00:00 GMT")", RestoreState::notRequested()},
      {R"(ongoing-request="true")", RestoreState::inProgress()},
      {R"(ongoing-request="false", expiry-date="Fri, 21 Dec 2012 00:00:00 GMT")",
       RestoreState::available(utc(2012, 12, 21, 0, 0, 0))},
      {R"(ongoing-request="false")", RestoreState::notRequested()},
      {R"(ongoing-request="false", expiry-date="")", RestoreState::notRequested()},
      {R"(ongoing-request="false", expiry-date="Fri, 21 Dec 2012 00:00:00 GMT)", RestoreState::notRequested()},
      {R"(ongoing-request="false", expiry-date="2012-12-21T00:00:00Z")", RestoreState::notRequested()},
      {R"(ongoing-request="TRUE")", RestoreState::notRequested()},
      {R"(ongoing-request=true)", RestoreState::notRequested()},
      {R"(ongoing-request="false", expiry-date=Fri, 21 Dec 2012 00:00:00 GMT)", RestoreState::notRequested()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RestoreState::parse(c.header), c.expected) << (c.header ? *c.header : "(absent)");
}

TEST(RestoreState, EqualityLooksAtTheDateOfAvailableOnly) {
  EXPECT_EQ(RestoreState::available(utc(2024, 1, 1, 0, 0, 0)), RestoreState::available(utc(2024, 1, 1, 0, 0, 0)));
  EXPECT_NE(RestoreState::available(utc(2024, 1, 1, 0, 0, 0)), RestoreState::available(utc(2024, 1, 2, 0, 0, 0)));
  EXPECT_EQ((RestoreState{RestoreState::Kind::inProgress, utc(2024, 1, 1, 0, 0, 0)}), RestoreState::inProgress());
  EXPECT_NE(RestoreState::inProgress(), RestoreState::notRequested());
}

TEST(RestoreTier, RawValuesAreExactAndCaseSensitive) {
  EXPECT_EQ(rawValue(RestoreTier::bulk), "Bulk");
  EXPECT_EQ(rawValue(RestoreTier::standard), "Standard");
  EXPECT_EQ(restoreTier("Bulk"), RestoreTier::bulk);
  EXPECT_EQ(restoreTier("Standard"), RestoreTier::standard);
  EXPECT_EQ(restoreTier("bulk"), std::nullopt);
  EXPECT_EQ(restoreTier("Expedited"), std::nullopt);
}

}  // namespace
}  // namespace zephalt
