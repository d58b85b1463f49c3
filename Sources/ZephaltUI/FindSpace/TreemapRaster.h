#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

namespace zephalt {

/// Fills axis-aligned rounded rectangles with antialiased edges into an image, source over what
/// is there. It exists for speed: a treemap can have ten thousand small tiles, and QPainter's
/// general path filling spends more on each shape's set-up than on its pixels. Coverage is exact
/// across straight edges and sampled on four sub-rows per pixel row along the corners' arcs, which
/// is truer to the shape than QPainter's own antialiasing. Spans are blended in plain loops that
/// the compiler vectorises; unlike QPainter's large fills they never hand work to other threads,
/// whose wake-ups cost more than they save on a busy machine. Not thread-safe; one image at a time.
class TreemapRaster {
 public:
  /// Draws into `image`, which must be Format_ARGB32_Premultiplied and outlive this object.
  explicit TreemapRaster(QImage& image);

  /// Fills `rect` (in the image's pixels) with corners of `radius` (clamped to half the shorter
  /// side) in `color`. Whatever lies outside the image is cut off; an empty or non-finite
  /// rectangle draws nothing, a radius that is not a number draws square corners.
  void fillRoundedRect(const QRectF& rect, qreal radius, const QColor& color);

 private:
  QImage& image_;
};

}  // namespace zephalt
