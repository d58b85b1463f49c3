#pragma once

// The geometry of the Find-space treemap. Qt-free on purpose: it is pure arithmetic over a scan,
// and two builds given the same arguments must produce bit-for-bit the same rectangles.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/FileKind.h"

namespace zephalt {

/// A rectangle in doubles, y growing downwards ("top" is the minimum y). Width and height may be
/// negative as given; every reader below reads it normalised (minimum corner, sizes made positive).
struct TreemapRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return width < 0 ? x + width : x; }
  double minY() const { return height < 0 ? y + height : y; }
  double normalisedWidth() const { return width < 0 ? -width : width; }
  double normalisedHeight() const { return height < 0 ? -height : height; }
  double maxX() const { return minX() + normalisedWidth(); }
  double maxY() const { return minY() + normalisedHeight(); }

  /// The same rectangle with a positive width and height and its origin at the minimum corner.
  TreemapRect normalised() const { return {minX(), minY(), normalisedWidth(), normalisedHeight()}; }

  /// Whether the normalised width or height is zero (or not a number): such a rectangle holds nothing.
  bool isEmpty() const { return !(normalisedWidth() > 0) || !(normalisedHeight() > 0); }

  /// The normalised rectangle moved in by `dx` on the left and right and `dy` at the top and bottom.
  /// Absent when that would make a size negative (or not a number): there is nothing left to draw.
  std::optional<TreemapRect> insetBy(double dx, double dy) const;

  /// Whether the point lies inside: on the minimum edges counts, on the maximum edges does not, so
  /// a point on the edge two neighbours share belongs to exactly one of them. An empty rectangle
  /// contains nothing.
  bool contains(double px, double py) const { return px >= minX() && px < maxX() && py >= minY() && py < maxY(); }

  /// Whether `inner` lies wholly inside this rectangle, edges included.
  bool encloses(const TreemapRect& inner) const {
    return inner.minX() >= minX() && inner.minY() >= minY() && inner.maxX() <= maxX() && inner.maxY() <= maxY();
  }

  /// Exact equality of the four stored numbers.
  bool operator==(const TreemapRect&) const = default;
};

/// One rectangle of the treemap: a folder, a file listed by name, or the rest of a folder's files.
struct TreemapTile {
  /// A folder, by its index in the scan's `folders`.
  struct Folder {
    // No default member initialiser: it would keep the variant below from being default
    // constructible inside this class's definition. Value-initialised, it is 0.
    std::int64_t index;
    bool operator==(const Folder&) const = default;
  };
  /// A file listed by name in the shown folder.
  struct File {
    std::string name;
    bool operator==(const File&) const = default;
  };
  /// Everything of a folder too small for a tile of its own.
  struct SmallerItems {
    bool operator==(const SmallerItems&) const = default;
  };
  /// What a tile is; equal by case and payload.
  using Content = std::variant<Folder, File, SmallerItems>;

  /// Unique within one scan result, across levels too: "f<folder>" for a folder, "file:<parent>:<name>"
  /// for a file, "smaller:<folder>" for the rest of a folder (indices in plain decimal).
  std::string id;
  std::string label;       ///< folder name, file name, or "Smaller items"
  std::int64_t bytes = 0;  ///< what the tile stands for; at least 1
  FileKind kind = FileKind::other;
  Content content;
  bool isStale = false;         ///< not opened within the stale period (drawn frosted)
  bool isICloudSynced = false;  ///< kept in sync by iCloud
  TreemapRect rect;

  /// The folder's index for a folder tile, absent for a file or "Smaller items".
  std::optional<std::int64_t> folderIndex() const {
    if (const auto* folder = std::get_if<Folder>(&content)) return folder->index;
    return std::nullopt;
  }

  bool operator==(const TreemapTile&) const = default;
};

/// The fraction of a folder's bytes below which an item joins "Smaller items" in the treemap view.
inline constexpr double treemapMinimumTileFraction = 0.002;

/// Lays `values` out inside `rect` as a squarified treemap and returns one rectangle per value, in
/// input order. Values that are not greater than zero (zero, negative, not a number) get the all-zero
/// rectangle; so does every value when none is positive, their sum is not positive, or `rect` has no
/// area. Positive values are laid out largest first (equal values in input order) in rows along the
/// shorter side of what remains, a row growing while that does not worsen its worst aspect ratio;
/// a row is a column at the left when what remains is at least as wide as tall, else a strip on top.
/// The arithmetic is fixed operation by operation, so results are reproducible to the bit.
/// O(n log n); pure; safe from any thread.
std::vector<TreemapRect> squarify(std::span<const double> values, const TreemapRect& rect);

/// The dominant kind of a kind → bytes map: the kind with the most bytes; among equal counts the
/// earlier kind in `FileKind`'s declaration order; `other` for an empty map.
FileKind dominantKind(const std::map<FileKind, std::int64_t>& kindBytes);

/// `a + b`, or the largest int64 when that overflows: sizes come from a saved scan that could in
/// principle hold anything. Pure.
std::int64_t addBytes(std::int64_t a, std::int64_t b);

/// Node `index` of `scan.folders`; `index` must be a valid index (the caller checks). Pure.
const DiskFolder& folderAt(const DiskScanResult& scan, std::int64_t index);

/// The tiles of folder `folder` of `scan`, laid out inside `rect` with `squarify`: one per child
/// folder (in `children` order), then one per listed file (in `largestFiles` order), then one
/// "Smaller items" tile for the folder's unlisted files plus every item smaller than
/// `minimumTileFraction` × the folder's bytes (truncated towards zero). Items under 1 byte get
/// nothing. A child folder is stale by `isStale` with `staleAfterMonths`, `now` and `calendar`; a
/// file when its newest activity lies strictly before `now` moved back by `staleAfterMonths`
/// calendar months (before `now` itself when no such date exists). Empty for a folder with nothing
/// of at least 1 byte. `folder` must be a valid index of `scan.folders` (the caller checks).
/// Pure; safe from any thread.
std::vector<TreemapTile> treemapTiles(std::int64_t folder, const DiskScanResult& scan, const TreemapRect& rect,
                                      std::int64_t staleAfterMonths, Date now, double minimumTileFraction,
                                      const Calendar& calendar);

}  // namespace zephalt
