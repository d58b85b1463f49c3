#include "ZephaltUI/Brand/BusySpinner.h"

#include <QPainter>
#include <QTimerEvent>

namespace zephalt {
namespace {

// The spokes run from 45 % to 95 % of the radius and are 15 % of the edge thick, with round caps:
// the proportions of the small spinner desktop toolkits draw.
constexpr qreal innerShare = 0.45;
constexpr qreal outerShare = 0.95;
constexpr qreal thicknessShare = 0.15;
// The faintest spoke (the one just ahead of the lead) keeps this much of the colour.
constexpr qreal faintest = 0.2;

}  // namespace

BusySpinner::BusySpinner(int edge, BrandColor color, QWidget* parent) : QWidget(parent), edge_(edge), color_(color) {
  setFixedSize(edge, edge);
  setAccessibleName(tr("In progress"));
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = edge_ / 2.0;
  QPen pen(color_.current(), edge_ * thicknessShare, Qt::SolidLine, Qt::RoundCap);
  painter.translate(QRectF(rect()).center());
  for (int i = 0; i < spokes; ++i) {
    // How many steps behind the lead spoke i is: 0 for the lead, 11 for the one just ahead of it.
    const int behind = (phase_ - i + spokes) % spokes;
    painter.setOpacity(1.0 - (1.0 - faintest) * behind / (spokes - 1));
    painter.setPen(pen);
    painter.save();
    painter.rotate(360.0 * i / spokes);
    const qreal cap = pen.widthF() / 2;
    painter.drawLine(QPointF(0, -radius * innerShare), QPointF(0, -radius * outerShare + cap));
    painter.restore();
  }
}

void BusySpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start(stepMilliseconds, this);
}

void BusySpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

void BusySpinner::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
  phase_ = (phase_ + 1) % spokes;
  update();
}

}  // namespace zephalt
