#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephalt {

/// A point in time with microsecond precision (microseconds since the Unix epoch, UTC).
using Date = std::chrono::sys_time<std::chrono::microseconds>;

/// The current time of the system clock, cut to the microsecond.
Date currentDate();

/// The earliest date the system uses: −63,114,076,800 seconds before 1 January 2001 (year 1).
Date distantPast();

/// 1 January 2001 00:00:00 UTC, the reference of the "seconds since 2001" form.
constexpr Date referenceDate2001{std::chrono::seconds{978307200}};

/// The date as seconds since 1 January 2001, as written into the local JSON files.
double secondsSince2001(Date date);

/// The date for a seconds-since-2001 value, rounded to the nearest microsecond. A date that was
/// cut to whole milliseconds survives `secondsSince2001` and back exactly. Absent for values that
/// are not finite or lie beyond ±10,000 years.
std::optional<Date> dateFromSecondsSince2001(double seconds);

/// Whole seconds since the Unix epoch (floored).
std::int64_t unixSeconds(Date date);

/// The date cut to whole milliseconds, flooring (so also before 1970 it never moves up).
Date floorToMilliseconds(Date date);

/// ISO-8601 UTC text without fractional seconds, e.g. "2024-03-05T14:07:09Z".
std::string iso8601Seconds(Date date);

/// Parses an ISO 8601 internet date-time (RFC 3339): "2024-03-05T14:07:09Z",
/// "2024-03-05T16:07:09.5+02:00" or "2024-03-05T08:37:09-0530"; fraction digits past the
/// microsecond are cut. Absent for anything else: no zone, a blank for "T", an impossible date.
std::optional<Date> dateFromISO8601(std::string_view text);

/// Shortest text that reads back as the same double ("0.1", "726161229.12", "-1e+21").
std::string shortestDoubleText(double value);

}  // namespace zephalt
