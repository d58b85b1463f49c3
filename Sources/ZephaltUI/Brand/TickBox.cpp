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
#include "ZephaltUI/Brand/Help.h"

namespace zephalt {

/// The square, drawn from the button's state. As tall as the label's first line, so that with
/// both top-aligned the box sits in the middle of that line.
class TickBox::Box : public QWidget {
 public:
  Box(TickBox& owner, const QFont& font) : QWidget(&owner), owner_(owner) {
    const int line = qCeil(QFontMetricsF(font).lineSpacing());
    setFixedSize(boxEdge, std::max(boxEdge, line));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!owner_.isEnabled()) painter.setOpacity(disabledOpacity);
    const QRectF square(0, (height() - boxEdge) / 2.0, boxEdge, boxEdge);
    if (!owner_.isChecked()) {
      const BrandColor line = owner_.hasFocus() ? zpPrimary : zpTextSecondary;
      drawCardShape(painter, square, cornerRadius, zpSurface.current(), line.current(), owner_.hasFocus() ? 1.5 : 1);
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
    : QAbstractButton(parent), box_(new Box(*this, font)), label_(new BrandText(text, font, zpText)) {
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

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  row->addWidget(box_, 0, Qt::AlignTop);
  row->addLayout(words, 1);

  // The parts only draw: every click lands on the button itself.
  for (QWidget* part : findChildren<QWidget*>()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::toggled, box_, qOverload<>(&QWidget::update));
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

void TickBox::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  box_->update();
}

void TickBox::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  box_->update();
}

void TickBox::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    label_->setColor(isEnabled() ? textColor_ : zpTextSecondary);
    box_->update();
  }
}

}  // namespace zephalt
