#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QSizeF>
#include <array>
#include <optional>
#include <string>

#include "ZephaltUI/Brand/Appearance.h"
#include "ZephaltUI/FindSpace/TreemapLevels.h"

class QPainter;

namespace zephalt {

class TreemapRaster;

/// Paints the treemap's two levels: first every outer tile at least 1 wide and high (faded where
/// its inner level lies over it), then every such inner tile, each as treemapTileLook() describes
/// it: the kind's colour at the look's opacity in a rounded rectangle, the frost over it
/// (zpBackground at 35 % in the dark appearance, white at 45 % in the light one), the hover outline
/// in zpText 2 wide, the label in the 11-point semibold system font in zpText (cut off with "…"
/// when longer than its box), and the snowflake symbol at size 10 in zpPrimary. Colours are those
/// of the appearance in effect. GUI thread only.
///
/// The tile fills go through TreemapRaster into an image that is then drawn in one go; outlines,
/// labels and snowflakes follow on top. Tiles never overlap where these marks are (a label and an
/// outline stay clear of the inner level, a snowflake only marks a tile without one), so the
/// picture is the one that painting tile by tile gives.
class TreemapPainter {
 public:
  /// Paints with `painter` (antialiased from here on), using `layer` as the buffer for the fills
  /// (remade as needed, so a caller can keep it between frames), with `highlight` picked in the
  /// legend and the tile `hoveredId` (may be null) under the pointer.
  TreemapPainter(QPainter& painter, QImage& layer, std::optional<FileKind> highlight, const std::string* hoveredId);

  /// Paints both levels over an area of `size` from the painter's origin.
  void draw(const TreemapLevels& levels, QSizeF size);

 private:
  void fillTile(TreemapRaster& raster, const TreemapTile& tile, bool faded);
  const QColor& fillColor(FileKind kind, double opacity, bool frosted);
  void markTile(const TreemapTile& tile, bool faded);
  void drawLabel(const TreemapTile& tile, const TreemapRect& box);

  QPainter& painter_;
  QImage& layer_;
  std::optional<FileKind> highlight_;
  const std::string* hoveredId_;
  Appearance appearance_;
  qreal ratio_;
  QFont labelFont_;
  QFontMetricsF labelMetrics_;
  // Fill colours by kind, opacity (1, 0.25, 0.18) and frost, worked out once per paint.
  std::array<std::array<std::array<std::optional<QColor>, 2>, 3>, allFileKinds.size()> fills_;
};

}  // namespace zephalt
