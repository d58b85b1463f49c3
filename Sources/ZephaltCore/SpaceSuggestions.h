#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/PriceTable.h"

namespace zephalt {

/// One folder worth moving to Deep Archive. The Find-space screen identifies it by its path.
struct SpaceSuggestion {
  std::int64_t folder = 0;          ///< index in the scan's `folders`
  std::string path;                 ///< `DiskScanResult::path(folder)`
  std::int64_t bytes = 0;           ///< the folder's allocated bytes
  std::int64_t removableBytes = 0;  ///< what archiving and removing it would free
  Date newestActivity;
  Decimal monthlyCost;  ///< Deep Archive per month for `removableBytes`, unrounded dollars
  bool isPhotosLibrary = false;

  bool operator==(const SpaceSuggestion&) const = default;
};

/// The suggestions of one scan, largest first, with their totals.
struct SuggestionList {
  std::vector<SpaceSuggestion> items;
  std::int64_t totalRemovableBytes = 0;
  Decimal totalMonthlyCost;             ///< the sum of the items' costs
  std::int64_t iCloudSkippedBytes = 0;  ///< bytes of stale iCloud-synced folders left out

  bool operator==(const SuggestionList&) const = default;
};

/// Folder names that tools rebuild or that hold hidden data: never suggested, nor anything below.
/// Exact and case-sensitive.
const std::unordered_set<std::string>& neverSuggestedNames();

/// True for a name that begins with "." or is one of `neverSuggestedNames()`.
bool isNeverSuggestedFolderName(std::string_view name);

/// `now` moved back by `months` calendar months in `calendar` (the day clamped to the target
/// month's length): the date before which activity counts as stale. Absent when the calendar cannot
/// form that date (an absurd number of months).
std::optional<Date> staleCutoff(std::int64_t months, Date now, const Calendar& calendar);

/// Whether nothing in `folder` was used since `months` calendar months before `now` (counted in
/// `calendar`, the day clamped to the target month's length): its newest activity lies strictly
/// before that cut-off. A folder without files is always stale; when no cut-off date exists (an
/// absurd number of months) nothing is.
bool isStale(const DiskFolder& folder, std::int64_t months, Date now, const Calendar& calendar);

/// Deep Archive storage per month for `bytes`: (bytes ÷ GiB) × `deepArchivePerGBMonth`, exact.
Decimal monthlyDeepArchiveCost(std::int64_t bytes, const PriceTable& prices);

/// The stale folders of `scan` worth archiving: never a root, nothing below a suggested,
/// never-suggested or iCloud-synced folder, no application bundle, and only folders that would
/// free at least `minimumBytes`. Files in photo libraries never count as freed by archiving a
/// folder around the library (the library itself can be suggested whole); with the Amazon Photos
/// pathway on, neither do the folder's other photos. Items are ordered by removable bytes, largest
/// first, then by path. Pure; safe from any thread.
SuggestionList suggestSpace(const DiskScanResult& scan, std::int64_t staleAfterMonths, std::int64_t minimumBytes,
                            bool amazonPathwayOn, const PriceTable& prices, Date now, const Calendar& calendar);

}  // namespace zephalt
