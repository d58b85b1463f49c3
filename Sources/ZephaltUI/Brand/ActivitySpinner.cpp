#include "ZephaltUI/Brand/ActivitySpinner.h"

#include <QPainter>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

namespace {

constexpr int stepDegrees = 30;
constexpr int stepMilliseconds = 1000 / (360 / stepDegrees);

}  // namespace

ActivitySpinner::ActivitySpinner(QWidget* parent) : QWidget(parent) {
  setFixedSize(diameter, diameter);
  timer_.setInterval(stepMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + stepDegrees) % 360;
    update();
  });
}

void ActivitySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(zpTextSecondary.current(), 2);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  // Qt counts angles in sixteenths of a degree, counter-clockwise; the gap turns clockwise.
  painter.drawArc(ring, -angle_ * 16, 270 * 16);
}

void ActivitySpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

}  // namespace zephalt
