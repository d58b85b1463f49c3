#include "ZephaltUI/FindSpace/TreemapRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zephalt {
namespace {

constexpr int subRows = 4;

// Each colour channel of `x` times `a` / 255, rounded to nearest: two channels at once, each
// in a 16-bit lane, with the exact rounding (t + 128 + ((t + 128) >> 8)) >> 8.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint32_t t = (x & 0xff00ff) * a + 0x800080;
  t = ((t + ((t >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
  std::uint32_t u = ((x >> 8) & 0xff00ff) * a + 0x800080;
  u = (u + ((u >> 8) & 0xff00ff)) & 0xff00ff00;
  return t | u;
}

// `source` (premultiplied, already scaled by coverage) over `pixel`.
inline void blend(std::uint32_t& pixel, std::uint32_t source) { pixel = source + byteMul(pixel, 255 - (source >> 24)); }

// `source` over `count` pixels: the same arithmetic as blend(), written byte by byte because in
// that form the compiler vectorises it well (about three times faster than the 32-bit form).
void blendSpan(std::uint32_t* pixels, int count, std::uint32_t source) {
  const std::uint32_t rest = 255 - (source >> 24);
  if (rest == 0) {
    std::fill(pixels, pixels + count, source);
    return;
  }
  std::uint8_t channels[4];
  std::memcpy(channels, &source, 4);
  auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) {
      const auto t = static_cast<std::uint16_t>(bytes[4 * i + c] * rest + 128);
      bytes[4 * i + c] = static_cast<std::uint8_t>(channels[c] + ((t + (t >> 8)) >> 8));
    }
}

inline std::uint32_t scaled(std::uint32_t color, double coverage) {
  // Clamped first, so the conversion is always in range; + 0.5 rounds (a libm call is slower).
  const auto a = static_cast<std::uint32_t>(std::clamp(coverage, 0.0, 1.0) * 255 + 0.5);
  return a >= 255 ? color : byteMul(color, a);
}

// The horizontal extent of the shape on each sub-row of one pixel row, and how much of each
// sub-row lies inside the shape vertically.
struct RowSpans {
  std::array<double, subRows> left{}, right{}, weight{};
  double minLeft = INFINITY, maxLeft = -INFINITY, minRight = INFINITY, maxRight = -INFINITY, coverage = 0;
};

RowSpans rowSpans(int y, const QRectF& r, double radius) {
  RowSpans spans;
  for (int s = 0; s < subRows; ++s) {
    const double top = y + double(s) / subRows, bottom = y + double(s + 1) / subRows;
    const double inside = std::min(bottom, r.bottom()) - std::max(top, r.top());
    if (inside <= 0) continue;
    spans.weight[s] = inside * subRows;
    spans.coverage += inside;
    // The arc is read at the middle of the part of the sub-row that lies inside.
    const double middle = (std::max(top, r.top()) + std::min(bottom, r.bottom())) / 2;
    double dy = 0;
    if (middle < r.top() + radius) dy = r.top() + radius - middle;
    if (middle > r.bottom() - radius) dy = middle - (r.bottom() - radius);
    const double inset = dy > 0 ? radius - std::sqrt(std::max(0.0, radius * radius - dy * dy)) : 0;
    spans.left[s] = r.left() + inset;
    spans.right[s] = r.right() - inset;
    spans.minLeft = std::min(spans.minLeft, spans.left[s]);
    spans.maxLeft = std::max(spans.maxLeft, spans.left[s]);
    spans.minRight = std::min(spans.minRight, spans.right[s]);
    spans.maxRight = std::max(spans.maxRight, spans.right[s]);
  }
  return spans;
}

double pixelCoverage(const RowSpans& spans, int x) {
  double covered = 0;
  for (int s = 0; s < subRows; ++s) {
    if (spans.weight[s] <= 0) continue;
    const double across = std::min(spans.right[s], x + 1.0) - std::max(spans.left[s], double(x));
    if (across > 0) covered += across * spans.weight[s];
  }
  return covered / subRows;
}

// A pixel index for a coordinate already clamped into the image.
int pixelIndex(double x) { return static_cast<int>(x); }

// One row wholly covered vertically between straight edges at `left` and `right`.
void straightRow(std::uint32_t* pixels, double left, double right, double width, std::uint32_t color) {
  const int from = pixelIndex(std::clamp(std::floor(left), 0.0, width));
  const int to = pixelIndex(std::clamp(std::ceil(right), 0.0, width));
  const int fullFrom = pixelIndex(std::clamp(std::ceil(left), 0.0, width));
  const int fullTo = pixelIndex(std::clamp(std::floor(right), 0.0, width));
  const auto edge = [&](int x) {
    const std::uint32_t source = scaled(color, std::min(right, x + 1.0) - std::max(left, double(x)));
    if (source) blend(pixels[x], source);
  };
  if (fullFrom >= fullTo) {
    for (int x = from; x < to; ++x) edge(x);
    return;
  }
  for (int x = from; x < fullFrom; ++x) edge(x);
  blendSpan(pixels + fullFrom, fullTo - fullFrom, color);
  for (int x = fullTo; x < to; ++x) edge(x);
}

}  // namespace

TreemapRaster::TreemapRaster(QImage& image) : image_(image) {}

void TreemapRaster::fillRoundedRect(const QRectF& rect, qreal radius, const QColor& color) {
  const QRectF r = rect.normalized();
  if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) || !std::isfinite(r.bottom()) ||
      !(r.width() > 0) || !(r.height() > 0))
    return;
  const std::uint32_t premultiplied = qPremultiply(color.rgba());
  const double width = image_.width(), height = image_.height();
  const double corner = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, std::min(r.width(), r.height()) / 2);
  const int firstRow = pixelIndex(std::clamp(std::floor(r.top()), 0.0, height));
  const int endRow = pixelIndex(std::clamp(std::ceil(r.bottom()), 0.0, height));
  // Rows wholly inside the shape vertically and clear of the corners all look alike: straight
  // edges, exact coverage, no sub-rows.
  const int straightFrom = std::max(firstRow, pixelIndex(std::clamp(std::ceil(r.top() + corner), 0.0, height)));
  const int straightTo = std::min(endRow, pixelIndex(std::clamp(std::floor(r.bottom() - corner), 0.0, height)));
  const auto pixelsOf = [&](int y) { return reinterpret_cast<std::uint32_t*>(image_.scanLine(y)); };
  for (int y = firstRow; y < endRow; ++y) {
    if (y >= straightFrom && y < straightTo) {
      straightRow(pixelsOf(y), r.left(), r.right(), width, premultiplied);
      continue;
    }
    const RowSpans spans = rowSpans(y, r, corner);
    if (spans.coverage <= 0) continue;
    auto* pixels = pixelsOf(y);
    // Pixels wholly between the innermost edges of all sub-rows share one coverage.
    const int fullFrom = pixelIndex(std::clamp(std::ceil(spans.maxLeft), 0.0, width));
    const int fullTo = pixelIndex(std::clamp(std::floor(spans.minRight), 0.0, width));
    const int partFrom = pixelIndex(std::clamp(std::floor(spans.minLeft), 0.0, width));
    const int partTo = pixelIndex(std::clamp(std::ceil(spans.maxRight), 0.0, width));
    auto blendPartial = [&](int from, int to) {
      for (int x = from; x < to; ++x) {
        const std::uint32_t source = scaled(premultiplied, pixelCoverage(spans, x));
        if (source) blend(pixels[x], source);
      }
    };
    if (fullFrom >= fullTo) {
      blendPartial(partFrom, partTo);
      continue;
    }
    blendPartial(partFrom, fullFrom);
    blendSpan(pixels + fullFrom, fullTo - fullFrom, scaled(premultiplied, spans.coverage));
    blendPartial(fullTo, partTo);
  }
}

}  // namespace zephalt
