/*
 * Paints a checkable button as a capsule with a knob; clicks, keys and `toggled` come from
 * QAbstractButton, and only the drawing and the hit area are its own.
 */
#include "ZephaltUI/Settings/ToggleSwitch.h"

#include <QPainter>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/FocusRing.h"

namespace zephalt {

namespace {
constexpr qreal disabledOpacity = 0.4;
}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  FocusRing::attach(this, trackHeight / 2.0);
}

QSize ToggleSwitch::sizeHint() const { return {trackWidth, trackHeight}; }

// The whole widget counts as the button, also the rows above and below a centred track.
bool ToggleSwitch::hitButton(const QPoint& position) const { return rect().contains(position); }

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The opacity set here also fades the knob and its shadow.
  if (!isEnabled()) painter.setOpacity(disabledOpacity);
  const QRectF track(QPointF(0, (height() - trackHeight) / 2.0), QSizeF(trackWidth, trackHeight));
  const QColor fill = isChecked() ? zpPrimary.current() : zpBorder.current();
  painter.fillPath(roundedRect(track, trackHeight / 2.0), fill);

  const qreal knob = trackHeight - 2 * knobInset;
  // The knob is 22 − 2 × 2 = 18 across: at x 2 when off and at 38 − 2 − 18 = 18 when on.
  const qreal x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
  const QRectF knobRect(x, track.top() + knobInset, knob, knob);
  QPainterPath knobShape;
  knobShape.addEllipse(knobRect);
  drawShadow(painter, knobShape, QColor(0, 0, 0, 60), 2, QPointF(0, 0.5));
  painter.fillPath(knobShape, Qt::white);
}

}  // namespace zephalt
