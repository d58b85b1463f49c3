#include "ZephaltCore/Date.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zephalt {

using namespace std::chrono;

Date currentDate() { return time_point_cast<microseconds>(system_clock::now()); }

Date distantPast() { return referenceDate2001 - seconds{63114076800}; }

double secondsSince2001(Date date) {
  // Whole seconds and the fraction are computed apart so the double is the nearest value to the
  // exact decimal, which keeps millisecond dates round-tripping.
  const auto micros = (date - referenceDate2001).count();
  return static_cast<double>(micros) / 1e6;
}

std::optional<Date> dateFromSecondsSince2001(double seconds) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > 3.2e11) return std::nullopt;
  // Within about 270 years of 2001 every microsecond has a double of its own. Further away
  // several microseconds share one, and the nearest microsecond may miss the millisecond that was
  // written; the millisecond whose double this is, when there is one, is the date meant (nearer
  // 2001 it is also the nearest microsecond, so nothing changes there).
  const Date millisecond = referenceDate2001 + milliseconds{std::llround(seconds * 1e3)};
  if (secondsSince2001(millisecond) == seconds) return millisecond;
  return referenceDate2001 + microseconds{std::llround(seconds * 1e6)};
}

std::int64_t unixSeconds(Date date) { return floor<std::chrono::seconds>(date).time_since_epoch().count(); }

Date floorToMilliseconds(Date date) { return time_point_cast<microseconds>(floor<milliseconds>(date)); }

std::string iso8601Seconds(Date date) {
  const auto day = floor<days>(date);
  const year_month_day ymd{day};
  const hh_mm_ss time{floor<std::chrono::seconds>(date - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

namespace {

// Reads exactly `digits` decimal digits at `position`, moving past them.
std::optional<int> fixedDigits(std::string_view text, std::size_t& position, std::size_t digits) {
  if (position + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = position; i < position + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  position += digits;
  return value;
}

bool literal(std::string_view text, std::size_t& position, char expected) {
  if (position >= text.size() || text[position] != expected) return false;
  ++position;
  return true;
}

// The digits after a decimal point as microseconds (digits past the sixth are cut).
std::optional<microseconds> fraction(std::string_view text, std::size_t& position) {
  const std::size_t start = position;
  std::int64_t micros = 0;
  for (; position < text.size() && text[position] >= '0' && text[position] <= '9'; ++position)
    if (position - start < 6) micros = micros * 10 + (text[position] - '0');
  if (position == start) return std::nullopt;
  for (std::size_t digits = position - start; digits < 6; ++digits) micros *= 10;
  return microseconds{micros};
}

// The zone designator: "Z", or "+hh:mm" / "-hh:mm" (also without the colon), as an offset.
std::optional<minutes> zoneOffset(std::string_view text, std::size_t& position) {
  if (literal(text, position, 'Z')) return minutes{0};
  if (position >= text.size() || (text[position] != '+' && text[position] != '-')) return std::nullopt;
  const int sign = text[position++] == '-' ? -1 : 1;
  const auto hour = fixedDigits(text, position, 2);
  literal(text, position, ':');
  const auto minute = fixedDigits(text, position, 2);
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  return minutes{sign * (*hour * 60 + *minute)};
}

}  // namespace

std::optional<Date> dateFromISO8601(std::string_view text) {
  std::size_t at = 0;
  int fields[6];  // year, month, day, hour, minute, second
  constexpr std::size_t widths[6] = {4, 2, 2, 2, 2, 2};
  constexpr char separators[6] = {'\0', '-', '-', 'T', ':', ':'};
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && !literal(text, at, separators[i])) return std::nullopt;
    const auto value = fixedDigits(text, at, widths[i]);
    if (!value) return std::nullopt;
    fields[i] = *value;
  }
  microseconds subsecond{0};
  if (literal(text, at, '.')) {
    const auto parsed = fraction(text, at);
    if (!parsed) return std::nullopt;
    subsecond = *parsed;
  }
  const auto offset = zoneOffset(text, at);
  const year_month_day date{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                            day{static_cast<unsigned>(fields[2])}};
  if (!offset || at != text.size() || !date.ok() || fields[3] > 23 || fields[4] > 59 || fields[5] > 59)
    return std::nullopt;
  return Date{sys_days{date}} + hours{fields[3]} + minutes{fields[4]} + seconds{fields[5]} + subsecond - *offset;
}

std::string shortestDoubleText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace zephalt
