#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "ZephaltUI/FindSpace/TreemapRaster.h"

namespace zephalt {
namespace {

QImage blank(int width, int height, QColor background = Qt::transparent) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  return image;
}

int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return largest;
}

bool insideRoundedRect(double x, double y, const QRectF& r, double radius) {
  if (x < r.left() || x >= r.right() || y < r.top() || y >= r.bottom()) return false;
  const double cx = std::clamp(x, r.left() + radius, r.right() - radius);
  const double cy = std::clamp(y, r.top() + radius, r.bottom() - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// The shape's exact picture, near enough: 16 × 16 samples a pixel.
QImage supersampled(const QRectF& rect, double radius, const QColor& color, const QColor& background) {
  QImage image = blank(64, 64, background);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 16; ++sy)
        for (int sx = 0; sx < 16; ++sx)
          hits += insideRoundedRect(x + (sx + 0.5) / 16, y + (sy + 0.5) / 16, rect, radius);
      if (hits == 0) continue;
      QColor c = color;
      c.setAlphaF(float(color.alphaF() * hits / 256.0));
      QPainter painter(&image);
      painter.fillRect(QRect(x, y, 1, 1), c);
    }
  return image;
}

TEST(TreemapRaster, CoverageMatchesTheShape) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> position(-5, 40), size(0.3, 40), radius(0, 6);
  const QColor colors[] = {QColor(29, 101, 133), QColor(173, 66, 102, 115), QColor(142, 142, 147, 29)};
  const QColor background(240, 240, 240);
  int worstOurs = 0, worstQPainter = 0;
  for (int round = 0; round < 30; ++round) {
    const QRectF rect(position(random), position(random), size(random), size(random));
    const double corner = std::min({radius(random), rect.width() / 2, rect.height() / 2});
    const QColor color = colors[round % 3];
    const QImage exact = supersampled(rect, corner, color, background);
    QImage ours = blank(64, 64, background);
    TreemapRaster(ours).fillRoundedRect(rect, corner, color);
    QImage theirs = blank(64, 64, background);
    QPainter painter(&theirs);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, corner, corner);
    painter.end();
    worstOurs = std::max(worstOurs, largestDifference(ours, exact));
    worstQPainter = std::max(worstQPainter, largestDifference(theirs, exact));
  }
  // Our edges are at least as true to the shape as QPainter's own antialiasing (9 and 23 levels
  // off at worst when this was written).
  EXPECT_LE(worstOurs, 12);
  EXPECT_LE(worstOurs, worstQPainter);
}

TEST(TreemapRaster, PixelAlignedInteriorIsExact) {
  QImage image = blank(20, 20, Qt::black);
  TreemapRaster(image).fillRoundedRect(QRectF(2, 2, 16, 16), 4, QColor(255, 0, 0, 128));
  EXPECT_EQ(image.pixel(10, 10), qRgb(128, 0, 0));  // half red over black
  EXPECT_EQ(image.pixel(1, 10), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(2, 10), qRgb(128, 0, 0));  // a straight edge on the pixel grid covers it fully
  EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0)) << "the corner's arc leaves the corner pixel out";
}

TEST(TreemapRaster, LargeInteriorsBlendLikeTheRows) {
  // The middle of a large shape is one rectangle fill; it must meet the rows around it seamlessly.
  QImage image = blank(240, 200, QColor(240, 240, 240));
  TreemapRaster(image).fillRoundedRect(QRectF(10.4, 10.7, 200.2, 150.5), 4, QColor(173, 66, 102, 115));
  const QRgb band = image.pixel(100, 80);
  const QRgb cornerRow = image.pixel(100, 12);  // fully covered, but in a row the arcs cross
  EXPECT_NEAR(qRed(band), qRed(cornerRow), 1);
  EXPECT_NEAR(qGreen(band), qGreen(cornerRow), 1);
  EXPECT_NEAR(qBlue(band), qBlue(cornerRow), 1);
  EXPECT_NE(band, qRgb(240, 240, 240));
}

TEST(TreemapRaster, NothingOutsideTheImageOrForEmptyAndNonFiniteRectangles) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const QRectF rects[] = {{-100, -100, 50, 50}, {30, 30, 1e12, 1e12}, {5, 5, 0, 10}, {nan, 0, 10, 10},
                          {0, 0, inf, 10},      {-inf, 0, 5, 5},      {0, 0, 10, 10}};
  QImage image = blank(20, 20);
  for (const QRectF& rect : rects) TreemapRaster(image).fillRoundedRect(rect, 3, Qt::green);
  EXPECT_EQ(image.pixel(15, 15), 0u);
  EXPECT_EQ(image.pixel(5, 5), 0xff00ff00);
  TreemapRaster(image).fillRoundedRect(QRectF(0, 0, 20, 20), nan, Qt::red);
  EXPECT_EQ(image.pixel(0, 0), 0xffff0000) << "a radius that is not a number draws square corners";
}

}  // namespace
}  // namespace zephalt
