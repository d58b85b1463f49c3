#pragma once

// What the treemap view draws and where the pointer lands, as pure functions of its inputs, so the
// rules can be checked without painting. Qt-free.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltUI/FindSpace/TreemapLayout.h"

namespace zephalt {

/// The two levels of one treemap render.
struct TreemapLevels {
  std::vector<TreemapTile> outer;  ///< the shown folder's tiles, or the roots side by side
  std::vector<TreemapTile> inner;  ///< every large folder tile's own tiles, in the order of the outer tiles
  std::vector<bool> faded;         ///< per outer tile: an inner tile lies wholly inside it
  /// Where each outer tile's inner tiles start in `inner`, plus one entry for the end: outer
  /// tile i holds inner[innerBegin[i]] up to inner[innerBegin[i + 1]].
  std::vector<std::size_t> innerBegin{0};
};

/// What the view shows: a folder of a scan, or its roots when `folder` is absent.
struct TreemapInput {
  const DiskScanResult* scan = nullptr;  ///< not owned; nothing is drawn without one
  std::optional<std::int64_t> folder;    ///< an index of `scan->folders`; out of range reads as absent
  std::int64_t staleAfterMonths = 12;
  Date now;
  Calendar calendar = Calendar::utc();
};

/// The outer level in `bounds`: with a folder, `treemapTiles` of it at the view's fraction (0.002);
/// without one, a tile per root whose folder has more than 0 bytes ("f<root>", the root's name,
/// bytes and dominant kind, never stale), laid out by `squarify` in the roots' order.
std::vector<TreemapTile> treemapOuterTiles(const TreemapInput& input, const TreemapRect& bounds);

/// Whether an outer tile gets an inner level: a folder that is not a package, strictly wider
/// than 90 and taller than 60.
bool hasInnerLevel(const TreemapTile& tile, const DiskScanResult& scan);

/// Where an outer tile's inner level goes: 3 in from the left, right and bottom and 20 down from
/// the top, leaving a strip for the tile's own label.
TreemapRect innerLevelRect(const TreemapRect& outer);

/// Both levels for a view of `width` by `height`, and which outer tiles are drawn faded. Worked out
/// afresh on every call (every render and hover); nothing is cached.
TreemapLevels treemapLevels(const TreemapInput& input, double width, double height);

/// The tile under the point: the last inner tile containing it, else the last outer one, else none.
/// Tiles too small to draw still count: the search uses their rectangles, not what is painted.
const TreemapTile* treemapTileAt(const TreemapLevels& levels, double x, double y);

/// How one tile is painted, worked out from the tile and the view's state.
struct TreemapTileLook {
  /// The tile's rectangle inset by 1 on every side; absent when nothing is left to draw.
  std::optional<TreemapRect> shape;
  /// min(4, width / 4, height / 4) of `shape`.
  double cornerRadius = 0;
  /// Of the kind's colour: 0.18 when faded, else 0.25 when the legend highlights another kind, else 1.
  double fillOpacity = 1;
  /// Stale: the frost goes over the fill.
  bool frosted = false;
  /// The hovered tile: a 2-wide outline in zpText.
  bool outlined = false;
  /// Where the label goes, when `shape` is wider than 70 and taller than 18.
  std::optional<TreemapRect> labelBox;
  /// The snowflake's centre, for a stale tile not faded whose shape is wider and taller than 30.
  std::optional<double> snowflakeX, snowflakeY;
};

/// The look of `tile` drawn `faded` or not, with `highlight` picked in the legend and the tile with
/// id `hoveredId` under the pointer.
TreemapTileLook treemapTileLook(const TreemapTile& tile, bool faded, std::optional<FileKind> highlight,
                                const std::string* hoveredId);

/// Whether a tile is painted at all: its rectangle is at least 1 wide and 1 high.
bool isDrawnTile(const TreemapTile& tile);

/// A point in the view's coordinates.
struct TreemapPoint {
  double x = 0;
  double y = 0;
  bool operator==(const TreemapPoint&) const = default;
};

/// Where the tooltip's top-left corner goes for a pointer at (`x`, `y`) in a view of `width` by
/// `height`: 14 right of and below the pointer, pulled back to leave 200 by 80 inside the view,
/// never left of or above 0. A coordinate that comes out not finite is 0.
TreemapPoint treemapTooltipOffset(double x, double y, double width, double height);

}  // namespace zephalt
