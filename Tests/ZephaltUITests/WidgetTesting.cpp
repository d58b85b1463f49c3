/*
 * Helpers for widget tests that fix the appearance, size and lay out a widget, paint it into an
 * image over a chosen background, and then read pixels back to compare colours by channel
 * tolerance or by contrast. Because renderOver paints at the widget's current size, a test calls
 * layOutAt first.
 */
#include "WidgetTesting.h"

#include <QLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zephalt::test {

void useAppearance(Appearance appearance) {
  AppearanceMonitor::shared().setSource(std::make_unique<FixedColorScheme>(appearance));
}

void layOutAt(QWidget& widget, int width) {
  widget.ensurePolished();
  // Height-for-width is used when offered, so wrapped content gets its height at this width;
  // otherwise the size hint's height is used.
  const int height = widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
  widget.resize(width, height);
  if (widget.layout()) widget.layout()->activate();
}

QImage renderOver(QWidget& widget, const QColor& background, qreal ratio) {
  // The image holds device pixels, so a 100×40 widget at ratio 2 gives a 200×80 image, while
  // painting stays in points.
  QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  // The background is filled first so that it shows through wherever the widget leaves pixels
  // transparent.
  image.fill(background);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

QColor blend(const QColor& top, qreal opacity, const QColor& bottom) {
  // Each channel is rounded; for example, 255 over 0 at opacity 0.5 gives 127.5, which rounds to
  // 128.
  auto mix = [&](int t, int b) { return qRound(t * opacity + b * (1 - opacity)); };
  return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance) {
  // Alpha is not compared.
  const bool near = std::abs(actual.red() - expected.red()) <= tolerance &&
                    std::abs(actual.green() - expected.green()) <= tolerance &&
                    std::abs(actual.blue() - expected.blue()) <= tolerance;
  if (near) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << qPrintable(actual.name()) << ", expected "
                                       << qPrintable(expected.name()) << " ±" << tolerance;
}

namespace {

/// The relative luminance of an sRGB colour.
double luminance(const QColor& color) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

}  // namespace

double contrastRatio(const QColor& one, const QColor& other) {
  const double a = luminance(one);
  const double b = luminance(other);
  // The lighter luminance goes on top; black on white gives (1 + 0.05) / (0 + 0.05) = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

const char* appearanceName(Appearance appearance) { return appearance == Appearance::dark ? "dark" : "light"; }

}  // namespace zephalt::test
