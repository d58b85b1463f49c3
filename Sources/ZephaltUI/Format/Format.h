#pragma once

// The one place where numbers, sizes, days and dollar amounts become display text, so the same
// value reads the same way on every screen. Pure functions of their arguments and the user's
// locale; none of them fails. Safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"

namespace zephalt::Format {

/// Every `locale` argument below is an ICU locale id such as "en_US", "de_DE" or
/// "th_TH@calendar=buddhist"; the empty default stands for the user's current locale (ICU's
/// default, which it takes from LC_ALL, LC_MESSAGES or LANG). An unknown id falls back to the
/// root locale's plain forms.

/// `n` in the locale's grouped integer form, a blank and the noun: `singular` when `n` is exactly
/// 1, otherwise `plural` when given, otherwise `singular` followed by "s". So "1 file", "0 files",
/// "1,234 files", "2 children".
std::string count(std::int64_t n, std::string_view singular, std::optional<std::string_view> plural = std::nullopt,
                  std::string_view locale = {});

/// A file or folder size in decimal units (1 KB = 1000 bytes): "Zero KB", "1 byte", "999 bytes",
/// "12 KB", "1.5 MB", "1.07 GB", "2 TB". Kilobytes show no decimals, megabytes one, gigabytes and
/// above two, trailing zeros dropped; a value that rounds up to 1000 of a unit moves to the next
/// unit. Digits and separators follow the locale, the unit names do not. Negative counts keep
/// their sign.
std::string bytes(std::int64_t byteCount, std::string_view locale = {});

/// The same form in binary units (1 KB = 1024 bytes, still written "KB", "MB", "GB"), used for the
/// monthly free-download allowance: 1,073,741,824 bytes reads "1 GB" here and "1.07 GB" in `bytes`.
std::string allowanceBytes(std::int64_t byteCount, std::string_view locale = {});

/// The calendar day of `date` in `zone`: the full month name, the day and the year in the
/// locale's order, digits and calendar, with no time of day ("January 5, 2026" in en_US,
/// "5. Januar 2026" in de_DE). Two instants on the same local day give the same text.
std::string day(Date date, const TimeZone& zone = TimeZone::local(), std::string_view locale = {});

/// A dollar amount in US English whatever the user's locale: rounded to whole cents first (halves
/// away from zero), then "$#,##0.00" ("$0.00", "$0.04", "$1,234.50", "-$3.20"). A positive amount
/// that rounds to zero reads "less than $0.01"; a negative one that rounds to zero reads "$0.00",
/// never "-$0.00".
std::string money(const Decimal& amount);

/// `text` between straight double quotes, as messages quote an archive's name ("\"Photos 2019\"").
std::string quoted(std::string_view text);

}  // namespace zephalt::Format
