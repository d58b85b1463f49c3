#include "ZephaltUI/Wizard/StepDots.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>

#include "ZephaltUI/Brand/BrandPainting.h"

namespace zephalt {
namespace {

// The ease-out timing curve of desktop animations: a cubic Bézier through (0.58, 1).
QEasingCurve easeOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

QColor mixRounded(const QColor& from, const QColor& to, qreal t) {
  auto channel = [t](int a, int b) { return qRound(a + (b - a) * t); };
  return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

}  // namespace

StepDots::StepDots(std::vector<Step> steps, Step current, QWidget* parent)
    : QWidget(parent),
      steps_(std::move(steps)),
      current_(current),
      previous_(current),
      animation_(new QVariantAnimation(this)) {
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setDuration(animationMilliseconds);
  animation_->setEasingCurve(easeOut());
  connect(animation_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  // The row is drawn centred in whatever width it gets, so a host may stretch it across.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(accessibleLabel(steps_, current_));
}

void StepDots::set(std::vector<Step> steps, Step current) {
  if (steps == steps_ && current == current_) return;
  const bool moved = current != current_;
  if (moved) previous_ = current_;
  steps_ = std::move(steps);
  current_ = current;
  setAccessibleName(accessibleLabel(steps_, current_));
  updateGeometry();
  if (moved) {
    animation_->stop();
    animation_->start();
  }
  update();
}

QString StepDots::accessibleLabel(const std::vector<Step>& steps, Step current) {
  const auto found = std::find(steps.begin(), steps.end(), current);
  const auto position = found == steps.end() ? 0 : found - steps.begin();
  return QStringLiteral("Step %1 of %2").arg(position + 1).arg(steps.size());
}

qreal StepDots::restWidth() const {
  qreal total = steps_.empty() ? 0 : spacing * qreal(steps_.size() - 1);
  for (const Step step : steps_) total += widthFor(step, current_);
  return total;
}

std::vector<StepDots::Capsule> StepDots::capsules() const {
  std::vector<Capsule> result;
  qreal x = (width() - restWidth()) / 2;
  const qreal y = (height() - capsuleHeight) / 2;
  for (const Step step : steps_) {
    const qreal w = widthFor(step, current_);
    result.push_back({step, QRectF(x, y, w, capsuleHeight), colorFor(step, current_)});
    x += w + spacing;
  }
  return result;
}

bool StepDots::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

QSize StepDots::sizeHint() const { return QSize(qCeil(restWidth()), qCeil(capsuleHeight)); }

void StepDots::paintEvent(QPaintEvent*) {
  const qreal t = isAnimating() ? animation_->currentValue().toReal() : 1.0;
  std::vector<qreal> widths;
  qreal total = steps_.empty() ? 0 : spacing * qreal(steps_.size() - 1);
  for (const Step step : steps_) {
    const qreal from = widthFor(step, previous_);
    widths.push_back(from + (widthFor(step, current_) - from) * t);
    total += widths.back();
  }

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  qreal x = (width() - total) / 2;
  const qreal y = (height() - capsuleHeight) / 2;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const QColor color =
        mixRounded(colorFor(steps_[i], previous_).current(), colorFor(steps_[i], current_).current(), t);
    painter.fillPath(roundedRect(QRectF(x, y, widths[i], capsuleHeight), capsuleHeight / 2), color);
    x += widths[i] + spacing;
  }
}

}  // namespace zephalt
