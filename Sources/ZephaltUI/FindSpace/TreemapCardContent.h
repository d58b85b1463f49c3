#pragma once

// What the treemap card of the Find-space screen shows around the map, as pure functions of the
// scan, the screen's zoom and the suggestions: the folder the map shows, the breadcrumb, where a
// click zooms, the legend, the notes and the current-folder panel's texts. Qt-free; the card's
// widgets only lay these out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/SpaceSuggestions.h"
#include "ZephaltUI/FindSpace/TreemapLayout.h"

namespace zephalt {

/// The zoom as the card reads it: `zoom` when it names a folder of `scan`, otherwise none. A zoom
/// left from an earlier, larger scan is thus read as not zoomed, and nothing reads a folder the
/// scan does not have.
std::optional<std::int64_t> effectiveZoom(const DiskScanResult& scan, std::optional<std::int64_t> zoom);

/// The folder the map shows: the zoomed folder; when not zoomed and the scan has exactly one
/// root, that root; otherwise none (every root side by side).
std::optional<std::int64_t> shownFolder(const DiskScanResult& scan, std::optional<std::int64_t> zoom);

/// The breadcrumb's folders after "Everything": the zoomed folder and its ancestors, from the
/// root down; empty when not zoomed.
std::vector<std::int64_t> breadcrumbPath(const DiskScanResult& scan, std::optional<std::int64_t> zoom);

/// The folder a click on `tile` zooms into: a folder tile's folder when it has children or listed
/// files and is not a package; none for anything else (files, "Smaller items", packages, folders
/// of unlisted files only).
std::optional<std::int64_t> zoomTarget(const DiskScanResult& scan, const TreemapTile& tile);

/// One entry of the legend: a kind and its bytes in the counted folders.
struct LegendEntry {
  FileKind kind = FileKind::other;
  std::int64_t bytes = 0;
  bool operator==(const LegendEntry&) const = default;
};

/// The legend's entries: the bytes by kind of the zoomed folder, or of every root when not zoomed,
/// for the kinds with more than 0 bytes, largest first (equal totals in `FileKind`'s declaration
/// order). The frost key that follows them is not an entry.
std::vector<LegendEntry> legendEntries(const DiskScanResult& scan, std::optional<std::int64_t> zoom);

/// The legend's name of a kind: "Photos", "Videos", "Music", "Documents", "Code", "Archives and
/// disk images", "Apps", "Other".
std::string_view legendName(FileKind kind);

/// The highlight after a click on `kind`'s legend entry: none when it was that kind, else `kind`.
std::optional<FileKind> toggledHighlight(std::optional<FileKind> highlight, FileKind kind);

/// The frost key's text: "Frosted: not opened in " + `months` + " months".
std::string frostKeyText(std::int64_t months);

/// The last component of a path ("Backup" for "/media/ana/Backup", "ana" for "/home/ana/"); the
/// path itself when it has none ("/").
std::string lastPathComponent(std::string_view path);

/// A note for every root, in the scan's order, whose entry in `lastOpenedAvailable` is false:
/// "Last-opened dates aren't available for <last component>, so Zephalt uses last-changed dates."
/// Roots marked true or not listed get none.
std::vector<std::string> lastOpenedNotes(const DiskScanResult& scan);

/// The suggestion for exactly folder `folder`, or null.
const SpaceSuggestion* matchingSuggestion(const SuggestionList& suggestions, std::int64_t folder);

/// The first suggestion, in list order, whose folder is a proper ancestor of `folder` (its
/// parent, the parent's parent and so on), or null.
const SpaceSuggestion* enclosingSuggestion(const DiskScanResult& scan, const SuggestionList& suggestions,
                                           std::int64_t folder);

/// The current-folder panel's detail line: the folder's size (Format::bytes), " · " and its age
/// (FindSpaceText::age at `now`); empty for a folder the scan does not have.
std::string folderDetailLine(const DiskScanResult& scan, std::int64_t folder, Date now, const Calendar& calendar);

/// The panel's note for an enclosing suggestion: "Part of a bigger stale folder: " + the last
/// component of its path.
std::string enclosingNote(const SpaceSuggestion& enclosing);

}  // namespace zephalt
