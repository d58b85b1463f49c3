#include "ZephaltUI/FindSpace/TreemapLevels.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zephalt {
namespace {

constexpr double innerLevelMinimumWidth = 90;
constexpr double innerLevelMinimumHeight = 60;
constexpr double labelMinimumWidth = 70;
constexpr double labelMinimumHeight = 18;
constexpr double snowflakeMinimumSide = 30;

bool isValidFolder(const DiskScanResult& scan, std::int64_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < scan.folders.size();
}

std::vector<TreemapTile> rootTiles(const DiskScanResult& scan, const TreemapRect& bounds) {
  std::vector<TreemapTile> tiles;
  std::vector<double> values;
  for (const std::int64_t root : scan.roots) {
    const DiskFolder& folder = scan.folders[static_cast<std::size_t>(root)];
    if (!(folder.bytes > 0)) continue;
    tiles.push_back({.id = "f" + std::to_string(root),
                     .label = folder.name,
                     .bytes = folder.bytes,
                     .kind = dominantKind(folder.kindBytes),
                     .content = TreemapTile::Folder{root},
                     .isStale = false,
                     .isICloudSynced = folder.isICloudSynced});
    values.push_back(static_cast<double>(folder.bytes));
  }
  const auto rects = squarify(values, bounds);
  for (std::size_t i = 0; i < tiles.size(); ++i) tiles[i].rect = rects[i];
  return tiles;
}

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace

std::vector<TreemapTile> treemapOuterTiles(const TreemapInput& input, const TreemapRect& bounds) {
  if (!input.scan) return {};
  if (input.folder && isValidFolder(*input.scan, *input.folder))
    return treemapTiles(*input.folder, *input.scan, bounds, input.staleAfterMonths, input.now,
                        treemapMinimumTileFraction, input.calendar);
  return rootTiles(*input.scan, bounds);
}

bool hasInnerLevel(const TreemapTile& tile, const DiskScanResult& scan) {
  const auto index = tile.folderIndex();
  if (!index || !isValidFolder(scan, *index)) return false;
  if (scan.folders[static_cast<std::size_t>(*index)].isPackage) return false;
  const TreemapRect r = tile.rect.normalised();
  return r.width > innerLevelMinimumWidth && r.height > innerLevelMinimumHeight;
}

TreemapRect innerLevelRect(const TreemapRect& outer) {
  const TreemapRect r = outer.normalised();
  return {r.x + 3, r.y + 20, r.width - 6, r.height - 23};
}

TreemapLevels treemapLevels(const TreemapInput& input, double width, double height) {
  TreemapLevels levels;
  levels.outer = treemapOuterTiles(input, {0, 0, width, height});
  levels.faded.assign(levels.outer.size(), false);
  levels.innerBegin.assign(levels.outer.size() + 1, 0);
  for (std::size_t i = 0; i < levels.outer.size(); ++i) {
    levels.innerBegin[i + 1] = levels.inner.size();
    const TreemapTile& outer = levels.outer[i];
    if (!hasInnerLevel(outer, *input.scan)) continue;
    auto inner = treemapTiles(*outer.folderIndex(), *input.scan, innerLevelRect(outer.rect), input.staleAfterMonths,
                              input.now, treemapMinimumTileFraction, input.calendar);
    // Outer rectangles never overlap and an inner level lies inside its own tile's rectangle, so
    // only a tile's own inner tiles can lie wholly inside it.
    levels.faded[i] = std::any_of(inner.begin(), inner.end(),
                                  [&](const TreemapTile& tile) { return outer.rect.encloses(tile.rect); });
    std::move(inner.begin(), inner.end(), std::back_inserter(levels.inner));
    levels.innerBegin[i + 1] = levels.inner.size();
  }
  return levels;
}

const TreemapTile* treemapTileAt(const TreemapLevels& levels, double x, double y) {
  for (auto tile = levels.inner.rbegin(); tile != levels.inner.rend(); ++tile)
    if (tile->rect.contains(x, y)) return &*tile;
  for (auto tile = levels.outer.rbegin(); tile != levels.outer.rend(); ++tile)
    if (tile->rect.contains(x, y)) return &*tile;
  return nullptr;
}

TreemapTileLook treemapTileLook(const TreemapTile& tile, bool faded, std::optional<FileKind> highlight,
                                const std::string* hoveredId) {
  TreemapTileLook look;
  look.shape = tile.rect.insetBy(1, 1);
  if (faded)
    look.fillOpacity = 0.18;
  else
    look.fillOpacity = !highlight || *highlight == tile.kind ? 1 : 0.25;
  look.frosted = tile.isStale;
  look.outlined = hoveredId && *hoveredId == tile.id;
  if (!look.shape) return look;
  const TreemapRect& r = *look.shape;
  look.cornerRadius = std::min({4.0, r.width / 4, r.height / 4});
  if (r.width > labelMinimumWidth && r.height > labelMinimumHeight)
    look.labelBox = TreemapRect{r.x + 6, r.y + 3, r.width - 12, 15};
  if (tile.isStale && !faded && r.width > snowflakeMinimumSide && r.height > snowflakeMinimumSide) {
    look.snowflakeX = r.maxX() - 9;
    look.snowflakeY = r.maxY() - 9;
  }
  return look;
}

bool isDrawnTile(const TreemapTile& tile) {
  const TreemapRect r = tile.rect.normalised();
  return r.width >= 1 && r.height >= 1;
}

TreemapPoint treemapTooltipOffset(double x, double y, double width, double height) {
  return {finiteOrZero(std::max(std::min(x + 14, width - 200), 0.0)),
          finiteOrZero(std::max(std::min(y + 14, height - 80), 0.0))};
}

}  // namespace zephalt
