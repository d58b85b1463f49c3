/*
 * Builds the screen's strings from dates, paths, sizes and counts. Spans of a month or more come
 * from wholeMonths, which both age and relativeDate use, while shorter spans in relativeDate come
 * from elapsed seconds. Path texts go through homeRelative, and sizes, counts and money go through
 * Format.
 */
#include "ZephaltUI/FindSpace/FindSpaceText.h"

#include <chrono>

#include "ZephaltUI/FindSpace/TreemapCardContent.h"
#include "ZephaltUI/Format/Format.h"

namespace zephalt::FindSpaceText {

std::int64_t wholeMonths(Date from, Date to, const Calendar& calendar) {
  const auto a = calendar.components(from);
  const auto b = calendar.components(to);
  // The difference of the month numbers is off by at most one from the answer; the calendar's own
  // month arithmetic (with its day clamping) settles which.
  int months = (b.year - a.year) * 12 + (b.month - a.month);
  // Trace: 31 January to 28 February starts at 0*12 + 1 = 1, and adding one month clamps to 28
  // February, which is not after `to`, so 1 stands. 15 March to 14 May starts at 2, but 15 May is
  // after 14 May, so the loop drops it to 1. Each loop only moves the count towards zero.
  if (from <= to) {
    while (months > 0 && calendar.addingMonths(from, months) > to) --months;
  } else {
    while (months < 0 && calendar.addingMonths(from, months) < to) ++months;
  }
  return months;
}

std::string age(Date date, Date now, const Calendar& calendar) {
  if (date <= distantPast()) return "No dates found";
  // With `date` passed first, a date in the future gives a zero or negative count, so it falls
  // under the first test below.
  const std::int64_t months = wholeMonths(date, now, calendar);
  if (months < 2) return "Opened recently";
  if (months < 24) return "Not opened in " + std::to_string(months) + " months";
  // Whole years come from integer division, so 35 months reads 2 years.
  return "Not opened in " + std::to_string(months / 12) + " years";
}

}  // namespace zephalt::FindSpaceText

namespace zephalt::FindSpaceText {

namespace {

/// "1 minute ago", "in 3 hours", or the named form for exactly one of a unit.
std::string relative(std::int64_t amount, std::string_view unit, bool past, std::string_view lastOne,
                     std::string_view nextOne) {
  // Hours, minutes and seconds are passed with an empty lastOne, so an amount of 1 in those units
  // still reads through Format::count, as in "1 hour ago".
  if (amount == 1 && !lastOne.empty()) return std::string(past ? lastOne : nextOne);
  const std::string counted = Format::count(amount, unit);
  return past ? counted + " ago" : "in " + counted;
}

}  // namespace

std::string relativeDate(Date date, Date now, const Calendar& calendar) {
  // Ordering the two dates so that `from` is not after `to` keeps the month count and the seconds
  // non-negative, and `past` only picks the wording. A date equal to now counts as past and ends
  // as "now".
  const bool past = date <= now;
  const Date from = past ? date : now;
  const Date to = past ? now : date;
  const std::int64_t months = wholeMonths(from, to, calendar);
  if (months >= 12) return relative(months / 12, "year", past, "last year", "next year");
  if (months >= 1) return relative(months, "month", past, "last month", "next month");
  // Under a month, days come from elapsed seconds rather than the calendar, so 36 hours is 1 day
  // and reads "yesterday" or "tomorrow".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
  const std::int64_t days = seconds / 86'400;
  // 13 days gives 13 / 7 = 1 and reads "last week"; 14 days reads "2 weeks ago".
  if (days >= 7) return relative(days / 7, "week", past, "last week", "next week");
  if (days >= 1) return relative(days, "day", past, "yesterday", "tomorrow");
  if (seconds >= 3'600) return relative(seconds / 3'600, "hour", past, {}, {});
  if (seconds >= 60) return relative(seconds / 60, "minute", past, {}, {});
  if (seconds >= 1) return relative(seconds, "second", past, {}, {});
  return "now";
}

std::string homeRelative(std::string_view path, std::string_view home) {
  if (home.empty() || !path.starts_with(home)) return std::string(path);
  return "~" + std::string(path.substr(home.size()));
}

std::string parentText(std::string_view path, std::string_view home) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Trailing slashes were dropped first, keeping a lone "/", so "/home/ana/Movies/" finds the
  // slash before "Movies".
  const auto slash = path.find_last_of('/');
  std::string_view parent;
  // A bare name with no slash has an empty parent, and a path whose only slash is at position 0
  // has "/" as its parent.
  if (slash == std::string_view::npos)
    parent = "";
  else if (slash == 0)
    parent = "/";
  else
    parent = path.substr(0, slash);
  return homeRelative(parent, home);
}

std::string lookedAt(const DiskScanProgress& progress) {
  return "Looked at " + Format::count(progress.files, "files", "files") + ", " + Format::bytes(progress.bytes) +
         " so far";
}

std::string scanned(Date scannedAt, Date now, const Calendar& calendar) {
  return "Scanned " + relativeDate(scannedAt, now, calendar);
}

std::string listSummary(const SuggestionList& list, std::int64_t staleAfterMonths) {
  if (list.items.empty())
    return "No folder big enough to list has gone unopened for " + std::to_string(staleAfterMonths) + " months.";
  return "Moving all " + Format::count(static_cast<std::int64_t>(list.items.size()), "folder") + " would free about " +
         Format::bytes(list.totalRemovableBytes) + " and cost about " + Format::money(list.totalMonthlyCost) +
         " a month.";
}

std::string iCloudLine(std::int64_t bytes) {
  return Format::bytes(bytes) + " in iCloud folders isn't listed: removing it here would remove it from iCloud too.";
}

std::string keptPhotosLine(const SpaceSuggestion& suggestion) {
  return Format::bytes(suggestion.bytes) + " folder, frees about " + Format::bytes(suggestion.removableBytes) +
         " (photos stay for Amazon Photos)";
}

std::string monthlyCost(const Decimal& cost) { return Format::money(cost) + "/month"; }

std::string backUpNewFiles(std::int64_t count) { return "Back up " + Format::count(count, "new file"); }

std::string freeBytes(std::int64_t bytes) { return "Free " + Format::bytes(bytes); }

std::string movedNote(std::int64_t count) { return "Moved " + Format::count(count, "file") + " to the Trash."; }

std::string trashQuestion(std::int64_t bytes, std::string_view path) {
  // Only the last path component is quoted, so the sheet names the folder without its location.
  return "About " + Format::bytes(bytes) + " from \"" + lastPathComponent(path) +
         "\" is stored in Deep Archive and hasn't changed since. It goes to the Trash, so you can still get it back "
         "until you empty the Trash.";
}

std::string notScannedTitle(std::size_t count) { return "Not scanned (" + std::to_string(count) + ")"; }

std::string notScannedLine(const NotScanned& entry, std::string_view home) {
  return homeRelative(entry.path, home) + ": " + entry.reason;
}

std::string staleChoice(std::int64_t months) { return std::to_string(months) + " months"; }

std::string minimumChoice(std::int64_t bytes) { return Format::allowanceBytes(bytes); }

}  // namespace zephalt::FindSpaceText
