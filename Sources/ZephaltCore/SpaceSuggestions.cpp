#include "ZephaltCore/SpaceSuggestions.h"

#include <algorithm>
#include <optional>

#include "ZephaltCore/FileKind.h"
#include "ZephaltCore/TextCase.h"
#include "ZephaltCore/Units.h"

namespace zephalt {

namespace {

// Beyond ten thousand years the calendar's year arithmetic leaves the range of dates it can make.
constexpr std::int64_t maxMonthsBack = 12 * 10'000;

bool isStaleBefore(const DiskFolder& folder, const std::optional<Date>& cutoff) {
  return cutoff && folder.newestActivity < *cutoff;
}

std::int64_t photoBytes(const DiskFolder& folder) {
  const auto found = folder.kindBytes.find(FileKind::photos);
  return found == folder.kindBytes.end() ? 0 : found->second;
}

bool isApplicationBundle(const DiskFolder& folder) {
  return folder.isPackage && lowercased(folder.name).ends_with(".app");
}

// Bytes, and photo bytes, of the photo libraries in each folder's subtree.
struct LibrarySums {
  std::vector<std::int64_t> bytes;
  std::vector<std::int64_t> photoBytes;

  explicit LibrarySums(const std::vector<DiskFolder>& folders)
      : bytes(folders.size(), 0), photoBytes(folders.size(), 0) {
    for (auto i = folders.size(); i-- > 0;) {
      const auto& folder = folders[i];
      if (folder.isPhotosLibrary) {
        bytes[i] = folder.bytes;
        photoBytes[i] = zephalt::photoBytes(folder);
      }
      if (!folder.parent) continue;
      const auto parent = static_cast<std::size_t>(*folder.parent);
      bytes[parent] += bytes[i];
      photoBytes[parent] += photoBytes[i];
    }
  }
};

std::int64_t removableBytes(const DiskFolder& folder, std::size_t index, const LibrarySums& libraries,
                            bool amazonPathwayOn) {
  if (folder.isPhotosLibrary) return folder.bytes;
  std::int64_t removable = folder.bytes - libraries.bytes[index];
  if (amazonPathwayOn) removable -= std::max<std::int64_t>(photoBytes(folder) - libraries.photoBytes[index], 0);
  return removable;
}

void orderLargestFirst(std::vector<SpaceSuggestion>& items) {
  std::sort(items.begin(), items.end(), [](const SpaceSuggestion& a, const SpaceSuggestion& b) {
    if (a.removableBytes != b.removableBytes) return a.removableBytes > b.removableBytes;
    return a.path < b.path;
  });
}

}  // namespace

const std::unordered_set<std::string>& neverSuggestedNames() {
  static const std::unordered_set<std::string> names{"node_modules", "Pods",   "DerivedData", "venv",
                                                     "__pycache__",  "target", "build"};
  return names;
}

bool isNeverSuggestedFolderName(std::string_view name) {
  return name.starts_with('.') || neverSuggestedNames().contains(std::string(name));
}

std::optional<Date> staleCutoff(std::int64_t months, Date now, const Calendar& calendar) {
  if (months > maxMonthsBack || months < -maxMonthsBack) return std::nullopt;
  return calendar.addingMonths(now, -static_cast<int>(months));
}

bool isStale(const DiskFolder& folder, std::int64_t months, Date now, const Calendar& calendar) {
  return isStaleBefore(folder, staleCutoff(months, now, calendar));
}

Decimal monthlyDeepArchiveCost(std::int64_t bytes, const PriceTable& prices) {
  return Units::gb(bytes) * prices.deepArchivePerGBMonth;
}

SuggestionList suggestSpace(const DiskScanResult& scan, std::int64_t staleAfterMonths, std::int64_t minimumBytes,
                            bool amazonPathwayOn, const PriceTable& prices, Date now, const Calendar& calendar) {
  const auto cutoff = staleCutoff(staleAfterMonths, now, calendar);
  const LibrarySums libraries(scan.folders);
  SuggestionList list;
  std::vector<std::int64_t> stack;
  const auto pushChildren = [&](std::int64_t index) {
    const auto& children = scan.folders[static_cast<std::size_t>(index)].children;
    stack.insert(stack.end(), children.begin(), children.end());
  };
  for (const auto root : scan.roots) pushChildren(root);

  while (!stack.empty()) {
    const auto index = stack.back();
    stack.pop_back();
    const auto& folder = scan.folders[static_cast<std::size_t>(index)];
    const bool stale = isStaleBefore(folder, cutoff);
    if (folder.isICloudSynced) {
      if (stale) list.iCloudSkippedBytes += folder.bytes;
      continue;
    }
    if (isNeverSuggestedFolderName(folder.name) || isApplicationBundle(folder)) continue;
    if (!stale || folder.containsICloudSynced) {
      if (!folder.isPackage) pushChildren(index);
      continue;
    }
    const auto removable = removableBytes(folder, static_cast<std::size_t>(index), libraries, amazonPathwayOn);
    if (removable < minimumBytes) continue;
    list.items.push_back({index, scan.path(index), folder.bytes, removable, folder.newestActivity,
                          monthlyDeepArchiveCost(removable, prices), folder.isPhotosLibrary});
  }

  orderLargestFirst(list.items);
  for (const auto& item : list.items) {
    list.totalRemovableBytes += item.removableBytes;
    list.totalMonthlyCost += item.monthlyCost;
  }
  return list;
}

}  // namespace zephalt
