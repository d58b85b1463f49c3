#include "ZephaltUI/Brand/TickBox.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"

namespace zephalt {

/// The square, drawn from the button's state; the focus ring goes round it.
class TickBox::Box : public QWidget {
 public:
  explicit Box(TickBox& owner) : QWidget(&owner), owner_(owner) { setFixedSize(boxEdge, boxEdge); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!owner_.isEnabled()) painter.setOpacity(disabledOpacity);
    const QRectF square = rect();
    if (!owner_.isChecked()) {
      drawCardShape(painter, square, cornerRadius, zpSurface.current(), zpTextSecondary.current(), 1);
      return;
    }
    painter.fillPath(roundedRect(square, cornerRadius), zpPrimary.current());
    // A check mark in the proportions of the usual one: down to the lower third, then up to the
    // top right.
    QPainterPath tick;
    tick.moveTo(square.left() + boxEdge * 0.25, square.top() + boxEdge * 0.52);
    tick.lineTo(square.left() + boxEdge * 0.43, square.top() + boxEdge * 0.70);
    tick.lineTo(square.left() + boxEdge * 0.76, square.top() + boxEdge * 0.32);
    painter.setPen(QPen(zpOnPrimary.current(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
  }

 private:
  TickBox& owner_;
};

TickBox::TickBox(const QString& text, const QFont& font, const std::optional<QString>& detail, QWidget* parent)
    : QAbstractButton(parent), box_(new Box(*this)), label_(new BrandText(text, font, zpText)) {
  setCheckable(true);
  setText(text);  // for accessibility; the label draws it
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  auto* words = new QVBoxLayout;
  words->setContentsMargins(0, 0, 0, 0);
  words->setSpacing(detailSpacing);
  words->addWidget(label_);
  if (detail) {
    detail_ = new Help(*detail);
    words->addWidget(detail_);
    setAccessibleDescription(*detail);
  }

  // The box stands in the middle of the label's first line.
  auto* boxColumn = new QVBoxLayout;
  const int line = qCeil(QFontMetricsF(font).lineSpacing());
  boxColumn->setContentsMargins(0, std::max(0, qRound((line - boxEdge) / 2.0)), 0, 0);
  boxColumn->addWidget(box_);
  boxColumn->addStretch();

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  row->addLayout(boxColumn);
  row->addLayout(words, 1);

  // The parts only draw: every click lands on the button itself.
  for (QWidget* part : findChildren<QWidget*>()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::toggled, box_, qOverload<>(&QWidget::update));
  FocusRing::attach(this, cornerRadius, box_);
}

void TickBox::setLabel(const QString& text) {
  setText(text);
  label_->setText(text);
}

void TickBox::setTextColor(BrandColor color) {
  textColor_ = color;
  if (isEnabled()) label_->setColor(color);
}

// The box and the label paint themselves.
void TickBox::paintEvent(QPaintEvent*) {}

void TickBox::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    label_->setColor(isEnabled() ? textColor_ : zpTextSecondary);
    box_->update();
  }
}

}  // namespace zephalt
