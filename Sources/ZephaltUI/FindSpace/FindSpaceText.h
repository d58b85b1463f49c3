#pragma once

// Texts of the Find-space screen that are pure functions of their inputs. Qt-free.

#include <cstdint>
#include <string>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Date.h"

namespace zephalt::FindSpaceText {

/// The number of whole calendar months from `from` to `to` in `calendar`: the largest m with
/// `from` + m months (day clamped to the month's length) not after `to`; negative (towards zero)
/// when `from` lies after `to`. 31 January to 28 February is one month, 15 March to 14 May one.
std::int64_t wholeMonths(Date from, Date to, const Calendar& calendar);

/// How long ago a folder or file was last used, for the tooltip, the current-folder panel and the
/// suggestion rows: "No dates found" for a date not later than the distant past (what a scanned
/// folder keeps when none of its files had a date); otherwise, with m the whole calendar months
/// from `date` to `now`, "Opened recently" below 2 (a date in the future included), "Not opened in
/// <m> months" below 24, else "Not opened in <m / 12> years" (whole years, rounded down).
std::string age(Date date, Date now, const Calendar& calendar);

}  // namespace zephalt::FindSpaceText
