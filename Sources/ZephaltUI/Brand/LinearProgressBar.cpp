#include "ZephaltUI/Brand/LinearProgressBar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ZephaltUI/Brand/BrandPainting.h"

namespace zephalt {

namespace {

double clampedUnit(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

LinearProgressBar::LinearProgressBar(double value, BrandColor tint, QWidget* parent)
    : QWidget(parent), value_(clampedUnit(value)), tint_(tint) {
  setFixedHeight(barHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressBar::setValue(double value) {
  const double clamped = clampedUnit(value);
  if (clamped == value_) return;
  value_ = clamped;
  update();
}

void LinearProgressBar::setTint(BrandColor tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

QSize LinearProgressBar::sizeHint() const { return {120, barHeight}; }

void LinearProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = rect();
  const qreal radius = track.height() / 2;
  painter.fillPath(roundedRect(track, radius), zpBorder.current());
  if (value_ <= 0) return;
  // The fill keeps its round ends even when short: it is never narrower than it is high.
  QRectF filled = track;
  filled.setWidth(std::max(track.height(), track.width() * value_));
  painter.fillPath(roundedRect(filled, radius), tint_.current());
}

}  // namespace zephalt
