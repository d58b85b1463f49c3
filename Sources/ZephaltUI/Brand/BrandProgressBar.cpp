#include "ZephaltUI/Brand/BrandProgressBar.h"

#include <QPainter>
#include <algorithm>

#include "ZephaltUI/Brand/BrandPainting.h"

namespace zephalt {

BrandProgressBar::BrandProgressBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void BrandProgressBar::setValue(double value) {
  value = std::clamp(value, 0.0, 1.0);
  if (value == value_) return;
  value_ = value;
  update();
}

void BrandProgressBar::setTint(BrandColor tint) {
  if (tint == tint_) return;
  tint_ = tint;
  update();
}

void BrandProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track(0, (height() - barHeight) / 2.0, width(), barHeight);
  const qreal radius = barHeight / 2.0;
  painter.fillPath(roundedRect(track, radius), zpSunken.current());
  if (value_ <= 0) return;
  QRectF done = track;
  done.setWidth(std::max(track.height(), track.width() * value_));
  if (layoutDirection() == Qt::RightToLeft) done.moveRight(track.right());
  painter.fillPath(roundedRect(done, radius), tint_.current());
}

}  // namespace zephalt
