/*
 * Computes what the treemap card shows around the map from a scan, an optional zoom and the
 * suggestion list, with no widget code. Each zoom-taking function first passes the zoom through
 * effectiveZoom, so an index outside the scan's folders reads as not zoomed and nothing indexes a
 * folder the scan lacks. shownFolder, breadcrumbPath and legendEntries build on that check, and
 * enclosingSuggestion reuses breadcrumbPath to find a folder's ancestors. The remaining helpers
 * turn paths, months, sizes and ages into the card's texts.
 */
#include "ZephaltUI/FindSpace/TreemapCardContent.h"

#include <algorithm>
#include <array>

#include "ZephaltUI/FindSpace/FindSpaceText.h"
#include "ZephaltUI/Format/Format.h"

namespace zephalt {
namespace {

// The sign is checked before the cast, so a negative index cannot wrap into a huge size_t that
// passes the bound.
bool isFolderOf(const DiskScanResult& scan, std::int64_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < scan.folders.size();
}

}  // namespace

std::optional<std::int64_t> effectiveZoom(const DiskScanResult& scan, std::optional<std::int64_t> zoom) {
  if (zoom && isFolderOf(scan, *zoom)) return zoom;
  return std::nullopt;
}

std::optional<std::int64_t> shownFolder(const DiskScanResult& scan, std::optional<std::int64_t> zoom) {
  if (const auto zoomed = effectiveZoom(scan, zoom)) return zoomed;
  // With no roots or several, there is no single folder to show, so the roots are drawn side by
  // side.
  if (scan.roots.size() == 1) return scan.roots.front();
  return std::nullopt;
}

std::vector<std::int64_t> breadcrumbPath(const DiskScanResult& scan, std::optional<std::int64_t> zoom) {
  std::vector<std::int64_t> path;
  // Every parent index is smaller than its child's, so the walk ends; the bound guards a scan
  // that breaks that rule.
  for (auto folder = effectiveZoom(scan, zoom); folder && path.size() <= scan.folders.size();
       folder = folderAt(scan, *folder).parent) {
    // A parent index outside the scan ends the walk instead of being read.
    if (!isFolderOf(scan, *folder)) break;
    path.push_back(*folder);
  }
  // The walk runs from the zoomed folder up to its root. For example, zoom 7 with parent 3 and
  // root 0 collects 7, 3, 0, which is returned as 0, 3, 7.
  std::reverse(path.begin(), path.end());
  return path;
}

std::optional<std::int64_t> zoomTarget(const DiskScanResult& scan, const TreemapTile& tile) {
  const auto index = tile.folderIndex();
  if (!index || !isFolderOf(scan, *index)) return std::nullopt;
  const DiskFolder& folder = folderAt(scan, *index);
  // A folder with neither children nor listed files would yield at most a "Smaller items" tile, so
  // it is not a zoom target.
  if (folder.isPackage || (folder.children.empty() && folder.largestFiles.empty())) return std::nullopt;
  return index;
}

std::vector<LegendEntry> legendEntries(const DiskScanResult& scan, std::optional<std::int64_t> zoom) {
  // There is one running total per kind, indexed by the kind's enum value. addBytes caps each
  // total at the int64 maximum.
  std::array<std::int64_t, allFileKinds.size()> totals{};
  const auto count = [&](std::int64_t index) {
    for (const auto& [kind, bytes] : folderAt(scan, index).kindBytes) {
      auto& total = totals[static_cast<std::size_t>(kind)];
      total = addBytes(total, bytes);
    }
  };
  if (const auto zoomed = effectiveZoom(scan, zoom))
    count(*zoomed);
  else
    for (const std::int64_t root : scan.roots) count(root);
  std::vector<LegendEntry> entries;
  for (const FileKind kind : allFileKinds)
    if (totals[static_cast<std::size_t>(kind)] > 0) entries.push_back({kind, totals[static_cast<std::size_t>(kind)]});
  // Equal totals keep allFileKinds order; for example, Photos and Code both at 5 GB stay in that
  // order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LegendEntry& a, const LegendEntry& b) { return a.bytes > b.bytes; });
  return entries;
}

std::string_view legendName(FileKind kind) {
  switch (kind) {
    case FileKind::photos:
      return "Photos";
    case FileKind::videos:
      return "Videos";
    case FileKind::music:
      return "Music";
    case FileKind::documents:
      return "Documents";
    case FileKind::code:
      return "Code";
    case FileKind::archives:
      return "Archives and disk images";
    case FileKind::apps:
      return "Apps";
    case FileKind::other:
      return "Other";
  }
  // This is reached only for a value outside the named cases.
  return "Other";
}

std::optional<FileKind> toggledHighlight(std::optional<FileKind> highlight, FileKind kind) {
  // Clicking the highlighted kind clears the highlight; any other kind replaces it.
  if (highlight == kind) return std::nullopt;
  return kind;
}

std::string frostKeyText(std::int64_t months) { return "Frosted: not opened in " + std::to_string(months) + " months"; }

std::string lastPathComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return std::string(path);
  const auto slash = path.find_last_of('/');
  // A path without a slash is returned whole.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> lastOpenedNotes(const DiskScanResult& scan) {
  std::vector<std::string> notes;
  // Roots and rootPaths are paired by position; unmatched extras on either side get no note.
  const std::size_t paired = std::min(scan.roots.size(), scan.rootPaths.size());
  for (std::size_t i = 0; i < paired; ++i) {
    const auto found = scan.lastOpenedAvailable.find(scan.rootPaths[i]);
    // Only an explicit false in the map produces a note.
    if (found == scan.lastOpenedAvailable.end() || found->second) continue;
    notes.push_back("Last-opened dates aren't available for " + lastPathComponent(scan.rootPaths[i]) +
                    ", so Zephalt uses last-changed dates.");
  }
  return notes;
}

const SpaceSuggestion* matchingSuggestion(const SuggestionList& suggestions, std::int64_t folder) {
  const auto found = std::find_if(suggestions.items.begin(), suggestions.items.end(),
                                  [&](const SpaceSuggestion& s) { return s.folder == folder; });
  return found == suggestions.items.end() ? nullptr : &*found;
}

const SpaceSuggestion* enclosingSuggestion(const DiskScanResult& scan, const SuggestionList& suggestions,
                                           std::int64_t folder) {
  std::vector<std::int64_t> ancestors = breadcrumbPath(scan, folder);
  // For a folder outside the scan the path is already empty, so no suggestion can match.
  if (!ancestors.empty()) ancestors.pop_back();  // the folder itself is not its own ancestor
  // List order decides, not nearness: the first suggestion naming any ancestor wins, even if a
  // closer one comes later.
  for (const SpaceSuggestion& suggestion : suggestions.items)
    if (std::find(ancestors.begin(), ancestors.end(), suggestion.folder) != ancestors.end()) return &suggestion;
  return nullptr;
}

std::string folderDetailLine(const DiskScanResult& scan, std::int64_t folder, Date now, const Calendar& calendar) {
  // This guard also protects folderAt, which does no bounds check itself.
  if (!isFolderOf(scan, folder)) return {};
  const DiskFolder& f = folderAt(scan, folder);
  return Format::bytes(f.bytes) + " \u00B7 " + FindSpaceText::age(f.newestActivity, now, calendar);
}

std::string enclosingNote(const SpaceSuggestion& enclosing) {
  return "Part of a bigger stale folder: " + lastPathComponent(enclosing.path);
}

}  // namespace zephalt
