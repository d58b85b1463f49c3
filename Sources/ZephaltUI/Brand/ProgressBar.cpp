#include "ZephaltUI/Brand/ProgressBar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ZephaltUI/Brand/BrandPainting.h"

namespace zephalt {

ProgressBar::ProgressBar(BrandColor tint, QWidget* parent) : QWidget(parent), tint_(tint) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(barHeight);
}

void ProgressBar::setValue(double value) {
  value = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
  if (value == value_) return;
  value_ = value;
  update();
}

void ProgressBar::setTint(BrandColor tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track(0, (height() - barHeight) / 2.0, width(), barHeight);
  const qreal radius = barHeight / 2.0;
  painter.fillPath(roundedRect(track, radius), zpBorder.current());
  if (value_ <= 0) return;
  // A sliver narrower than the rounded ends would draw as a dot outside the track.
  QRectF filled = track;
  filled.setWidth(std::max(track.width() * value_, qreal(barHeight)));
  painter.fillPath(roundedRect(filled, radius), tint_.current());
}

}  // namespace zephalt
