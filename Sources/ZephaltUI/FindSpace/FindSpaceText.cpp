#include "ZephaltUI/FindSpace/FindSpaceText.h"

namespace zephalt::FindSpaceText {

std::int64_t wholeMonths(Date from, Date to, const Calendar& calendar) {
  const auto a = calendar.components(from);
  const auto b = calendar.components(to);
  // The difference of the month numbers is off by at most one from the answer; the calendar's own
  // month arithmetic (with its day clamping) settles which.
  int months = (b.year - a.year) * 12 + (b.month - a.month);
  if (from <= to) {
    while (months > 0 && calendar.addingMonths(from, months) > to) --months;
  } else {
    while (months < 0 && calendar.addingMonths(from, months) < to) ++months;
  }
  return months;
}

std::string age(Date date, Date now, const Calendar& calendar) {
  if (date <= distantPast()) return "No dates found";
  const std::int64_t months = wholeMonths(date, now, calendar);
  if (months < 2) return "Opened recently";
  if (months < 24) return "Not opened in " + std::to_string(months) + " months";
  return "Not opened in " + std::to_string(months / 12) + " years";
}

}  // namespace zephalt::FindSpaceText
