#include "ZephaltUI/FindSpace/TreemapPainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QtMath>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/FileKindColor.h"
#include "ZephaltUI/FindSpace/TreemapRaster.h"

namespace zephalt {
namespace {

constexpr qreal outlineWidth = 2;
constexpr qreal snowflakeSize = 10;
// Beyond this a layer would not be worth its memory; nobody has a screen this large.
constexpr qreal largestLayerSide = 16384;

QRectF toQRect(const TreemapRect& r) { return {r.x, r.y, r.width, r.height}; }

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

// `top` composited over `bottom` (source-over), both possibly translucent.
QColor over(const QColor& top, const QColor& bottom) {
  const float ta = top.alphaF(), ba = bottom.alphaF();
  const float alpha = ta + ba * (1 - ta);
  if (alpha <= 0) return Qt::transparent;
  const auto mix = [&](float t, float b) { return (t * ta + b * ba * (1 - ta)) / alpha; };
  return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                          mix(top.blueF(), bottom.blueF()), alpha);
}

QColor frost(Appearance appearance) {
  switch (appearance) {
    case Appearance::dark:
      return withOpacity(zpBackground.resolved(appearance), 0.35);
    case Appearance::light:
      return withOpacity(Qt::white, 0.45);
  }
  return Qt::transparent;
}

}  // namespace

TreemapPainter::TreemapPainter(QPainter& painter, QImage& layer, std::optional<FileKind> highlight,
                               const std::string* hoveredId)
    : painter_(painter),
      layer_(layer),
      highlight_(highlight),
      hoveredId_(hoveredId),
      appearance_(AppearanceMonitor::shared().current()),
      ratio_(painter.device() ? painter.device()->devicePixelRatioF() : 1.0),
      labelFont_(ZPFont::system(11, QFont::DemiBold)),
      labelMetrics_(labelFont_, painter.device()) {
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.setFont(labelFont_);
}

void TreemapPainter::draw(const TreemapLevels& levels, QSizeF size) {
  const QSize pixels(qCeil(std::clamp(size.width() * ratio_, 0.0, largestLayerSide)),
                     qCeil(std::clamp(size.height() * ratio_, 0.0, largestLayerSide)));
  if (pixels.isEmpty()) return;
  if (layer_.size() != pixels || layer_.format() != QImage::Format_ARGB32_Premultiplied)
    layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  layer_.setDevicePixelRatio(1);
  layer_.fill(Qt::transparent);
  {
    // Each outer tile's own inner tiles right after it, while its pixels are still in the cache.
    // Inner tiles lie inside their own outer tile and outer tiles never overlap, so the picture is
    // the one of all outer tiles first and all inner ones after.
    TreemapRaster raster(layer_);
    for (std::size_t i = 0; i < levels.outer.size(); ++i) {
      if (isDrawnTile(levels.outer[i])) fillTile(raster, levels.outer[i], levels.faded[i]);
      for (std::size_t j = levels.innerBegin[i]; j < levels.innerBegin[i + 1]; ++j)
        if (isDrawnTile(levels.inner[j])) fillTile(raster, levels.inner[j], false);
    }
  }
  layer_.setDevicePixelRatio(ratio_);
  painter_.drawImage(QPointF(0, 0), layer_);

  for (std::size_t i = 0; i < levels.outer.size(); ++i)
    if (isDrawnTile(levels.outer[i])) markTile(levels.outer[i], levels.faded[i]);
  for (const TreemapTile& tile : levels.inner)
    if (isDrawnTile(tile)) markTile(tile, false);
}

void TreemapPainter::fillTile(TreemapRaster& raster, const TreemapTile& tile, bool faded) {
  const TreemapTileLook look = treemapTileLook(tile, faded, highlight_, hoveredId_);
  // A shape with no area shows nothing.
  if (!look.shape || look.shape->isEmpty()) return;
  const TreemapRect& shape = *look.shape;
  raster.fillRoundedRect(QRectF(shape.x * ratio_, shape.y * ratio_, shape.width * ratio_, shape.height * ratio_),
                         look.cornerRadius * ratio_, fillColor(tile.kind, look.fillOpacity, look.frosted));
}

const QColor& TreemapPainter::fillColor(FileKind kind, double opacity, bool frosted) {
  const std::size_t shade = opacity == 1 ? 0 : opacity == 0.25 ? 1 : 2;
  auto& slot = fills_[static_cast<std::size_t>(kind)][shade][frosted ? 1 : 0];
  if (!slot) {
    const QColor fill = withOpacity(fileKindColor(kind, appearance_), opacity);
    // Source-over is associative, so the frost laid over the fill is one colour laid over what
    // lies beneath: one fill instead of two, on maps where most tiles are frosted.
    slot = frosted ? over(frost(appearance_), fill) : fill;
  }
  return *slot;
}

void TreemapPainter::markTile(const TreemapTile& tile, bool faded) {
  const TreemapTileLook look = treemapTileLook(tile, faded, highlight_, hoveredId_);
  if (!look.shape || look.shape->isEmpty()) return;
  if (look.outlined) {
    painter_.setPen(QPen(zpText.resolved(appearance_), outlineWidth));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRoundedRect(toQRect(*look.shape), look.cornerRadius, look.cornerRadius);
  }
  if (look.labelBox) drawLabel(tile, *look.labelBox);
  if (look.snowflakeX && look.snowflakeY)
    paintSymbol(painter_, {*look.snowflakeX, *look.snowflakeY}, snowflakeSize, u"snowflake",
                zpPrimary.resolved(appearance_));
}

void TreemapPainter::drawLabel(const TreemapTile& tile, const TreemapRect& box) {
  const QRectF area = toQRect(box);
  QString text = QString::fromStdString(tile.label);
  // Measuring first spares the costlier eliding for the labels that fit, which are most.
  if (labelMetrics_.horizontalAdvance(text) > area.width())
    text = labelMetrics_.elidedText(text, Qt::ElideRight, area.width());
  painter_.setPen(zpText.resolved(appearance_));
  painter_.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

}  // namespace zephalt
