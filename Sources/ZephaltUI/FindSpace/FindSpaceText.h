#pragma once

// Texts of the Find-space screen that are pure functions of their inputs. Qt-free.

#include <cstdint>
#include <string>
#include <string_view>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/SpaceSuggestions.h"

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

/// `date` relative to `now` in plain English, the largest whole unit of the time between them
/// first (years, months, weeks, days, hours, minutes, seconds; months and years counted on the
/// calendar): "now", "5 seconds ago", "1 minute ago", "3 hours ago", "yesterday", "4 days ago",
/// "last week", "2 weeks ago", "last month", "3 months ago", "last year", "2 years ago"; a future
/// date reads "in 5 minutes", "tomorrow", "next week" and so on.
std::string relativeDate(Date date, Date now, const Calendar& calendar);

/// `path` with a leading `home` replaced by "~"; unchanged otherwise. A plain text prefix test
/// ("/home/ana2" under home "/home/ana" reads "~2"); an empty home changes nothing.
std::string homeRelative(std::string_view path, std::string_view home);

/// The folder that holds `path` ("/home/ana/Movies" → "/home/ana"; "/Movies" → "/"), in its
/// home-relative form.
std::string parentText(std::string_view path, std::string_view home);

/// The progress line while scanning: "Looked at 1,234 files, 5.6 GB so far" ("files" for every
/// count).
std::string lookedAt(const DiskScanProgress& progress);

/// The progress line with a result: "Scanned " + `relativeDate(scannedAt, now)`.
std::string scanned(Date scannedAt, Date now, const Calendar& calendar);

/// The suggestion list's summary: "Moving all 3 folders would free about 12 GB and cost about
/// $0.01 a month." (the singular for one folder), or for an empty list "No folder big enough to
/// list has gone unopened for 12 months.".
std::string listSummary(const SuggestionList& list, std::int64_t staleAfterMonths);

/// The iCloud line: "3 GB in iCloud folders isn't listed: removing it here would remove it from
/// iCloud too."
std::string iCloudLine(std::int64_t bytes);

/// A row's third line: "12 GB folder, frees about 4 GB (photos stay for Amazon Photos)".
std::string keptPhotosLine(const SpaceSuggestion& suggestion);

/// A row's cost line: "$0.04/month".
std::string monthlyCost(const Decimal& cost);

/// The row control for new files: "Back up 1 new file", "Back up 1,234 new files".
std::string backUpNewFiles(std::int64_t count);

/// The row control for a stored folder: "Free 12 GB".
std::string freeBytes(std::int64_t bytes);

/// The note after a trash pass: "Moved 1 file to the Trash.", "Moved 0 files to the Trash.".
std::string movedNote(std::int64_t count);

/// The Move-to-Trash sheet's text for `bytes` of the folder at `path`.
std::string trashQuestion(std::int64_t bytes, std::string_view path);

/// The not-scanned card's title: "Not scanned (2)".
std::string notScannedTitle(std::size_t count);

/// One not-scanned line: the home-relative path, ": " and the reason.
std::string notScannedLine(const NotScanned& entry, std::string_view home);

/// A stale-period picker entry: "12 months".
std::string staleChoice(std::int64_t months);

/// A minimum-size picker entry: "100 MB", "500 MB", "1 GB", "5 GB" for the four choices (binary
/// units written as the screen writes them); any other stored value in the same binary form.
std::string minimumChoice(std::int64_t bytes);

}  // namespace zephalt::FindSpaceText
