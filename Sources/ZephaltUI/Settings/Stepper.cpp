/*
 * Draws and drives the stepper: clicks and arrow keys go through `stepUp` and `stepDown`, which
 * step only when the matching `canStep…` holds, and `step` clamps the new value, stores it through
 * `setValue` and emits `stepped`. `setValue` alone never clamps or emits, so the program can show
 * any value. Painting reads the same `canStep…` tests to fade a half.
 */
#include "ZephaltUI/Settings/Stepper.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/FocusRing.h"

namespace zephalt {

namespace {

constexpr qreal stepperCornerRadius = 4;
constexpr qreal stepperDisabledOpacity = 0.3;
constexpr qreal arrowHalfWidth = 3.5;
constexpr qreal arrowHeight = 2.5;

/// A small chevron centred on `centre`, pointing up or down.
void drawArrow(QPainter& painter, QPointF centre, bool up, const QColor& color) {
  // For an up arrow tip is −1.25, so the two ends sit 1.25 below the centre and the apex 1.25
  // above it; a down arrow mirrors this.
  const qreal tip = up ? -arrowHeight / 2 : arrowHeight / 2;
  QPainterPath path;
  path.moveTo(centre.x() - arrowHalfWidth, centre.y() - tip);
  path.lineTo(centre.x(), centre.y() + tip);
  path.lineTo(centre.x() + arrowHalfWidth, centre.y() - tip);
  painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
}

}  // namespace

Stepper::Stepper(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  FocusRing::attach(this, stepperCornerRadius);
}

void Stepper::setValue(int value) {
  if (value == value_) return;
  value_ = value;
  update();
}

// Clamping moves an out-of-range value to the nearest bound: with range 1–10 and value 15, a step
// down asks for 14 and lands on 10, which `stepped` then reports.
void Stepper::step(int value) {
  setValue(std::clamp(value, minimum_, maximum_));
  emit stepped(value_);
}

void Stepper::stepUp() {
  if (canStepUp()) step(value_ + 1);
}

void Stepper::stepDown() {
  if (canStepDown()) step(value_ - 1);
}

QSize Stepper::sizeHint() const { return {controlWidth, controlHeight}; }

void Stepper::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 15 × 22 box is centred vertically when the widget is taller than its hint.
  const QRectF box(QPointF(0, (height() - controlHeight) / 2.0), QSizeF(controlWidth, controlHeight));
  drawCardShape(painter, box, stepperCornerRadius, zpSurface.current(), zpBorder.current(), 1);
  const QColor arrow = zpText.current();
  // With a 22-high box a quarter is 5.5, so the arrows sit 6 from the top and bottom edges.
  const qreal quarter = box.height() / 4;
  painter.setOpacity(canStepUp() ? 1 : stepperDisabledOpacity);
  drawArrow(painter, QPointF(box.center().x(), box.top() + quarter + 0.5), true, arrow);
  painter.setOpacity(canStepDown() ? 1 : stepperDisabledOpacity);
  drawArrow(painter, QPointF(box.center().x(), box.bottom() - quarter - 0.5), false, arrow);
}

void Stepper::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The split is at half the widget's height, matching the arrows' halves; other buttons go to the
  // base class.
  if (event->position().y() < height() / 2.0) {
    stepUp();
  } else {
    stepDown();
  }
}

void Stepper::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      return stepUp();
    case Qt::Key_Down:
      return stepDown();
    default:
      return QWidget::keyPressEvent(event);
  }
}

}  // namespace zephalt
