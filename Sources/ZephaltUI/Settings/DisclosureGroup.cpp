/*
 * A collapsible group. A private button subclass serves as the header: it hosts the label and
 * paints a chevron. The group owns the expanded flag, and the header keeps only a reference to it,
 * so every paint reads the group's current state. A header click calls `setExpanded` with the
 * opposite value, which shows or hides the gap and the content, repaints the header and emits the
 * change. The column has no spacing of its own; the fixed-height gap widget supplies the space
 * under the header only while expanded.
 */
#include "ZephaltUI/Settings/DisclosureGroup.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/FocusRing.h"

namespace zephalt {

namespace {

/// The header: the chevron painted at the leading edge, the label laid out after it.
class DisclosureHeader : public QAbstractButton {
 public:
  DisclosureHeader(QWidget* label, const bool& expanded) : expanded_(expanded) {
    auto* row = new QHBoxLayout(this);
    // The left margin of 14 + 6 = 20 leaves room for the painted chevron before the label.
    row->setContentsMargins(DisclosureGroup::chevronBox + DisclosureGroup::chevronSpacing, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(label);
    row->addStretch();
    // Clicks on the label then reach the button, so the whole row is clickable.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FocusRing::attach(this, DisclosureGroup::focusCornerRadius);
  }

  // The size comes from the row's layout, so the header is as tall as its label.
  QSize sizeHint() const override { return layout()->sizeHint(); }
  QSize minimumSizeHint() const override { return layout()->minimumSize(); }

 protected:
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }

  void keyPressEvent(QKeyEvent* event) override {
    // Space is already handled by the base class; Return and Enter are added here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return click();
    QAbstractButton::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal box = DisclosureGroup::chevronBox;
    // With `chevronBox` 14 the centre sits at x 7. Expanded, the points are (3.5, y−1.75), (7,
    // y+1.75), (10.5, y−1.75), a downward V. Collapsed, they are (5.25, y−3.5), (8.75, y), (5.25,
    // y+3.5), pointing right.
    const QPointF centre(box / 2, height() / 2.0);
    const qreal reach = 3.5;
    QPainterPath chevron;
    if (expanded_) {
      chevron.moveTo(centre.x() - reach, centre.y() - reach / 2);
      chevron.lineTo(centre.x(), centre.y() + reach / 2);
      chevron.lineTo(centre.x() + reach, centre.y() - reach / 2);
    } else {
      chevron.moveTo(centre.x() - reach / 2, centre.y() - reach);
      chevron.lineTo(centre.x() + reach / 2, centre.y());
      chevron.lineTo(centre.x() - reach / 2, centre.y() + reach);
    }
    painter.setPen(QPen(zpTextSecondary.current(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
  }

 private:
  const bool& expanded_;
};

}  // namespace

DisclosureGroup::DisclosureGroup(QWidget* label, QWidget* content, int spacing, QWidget* parent)
    : QWidget(parent), header_(new DisclosureHeader(label, expanded_)), content_(content), gap_(new QWidget) {
  gap_->setFixedHeight(spacing);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  column->addWidget(gap_);
  column->addWidget(content_);
  // Hidden to match the initial collapsed state.
  gap_->hide();
  content_->hide();
  connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void DisclosureGroup::setExpanded(bool expanded) {
  // An unchanged value returns here, so `expandedChanged` is emitted only on a real flip.
  if (expanded == expanded_) return;
  expanded_ = expanded;
  gap_->setVisible(expanded);
  content_->setVisible(expanded);
  // The chevron is painted from the shared flag, so the header must be repainted by hand.
  header_->update();
  emit expandedChanged(expanded);
}

}  // namespace zephalt
