#include "ZephaltUI/Brand/BrandButtonStyle.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

#include "ZephaltUI/Brand/FocusRing.h"

namespace zephalt {
namespace {

// Space between an icon and the text after it: the gap QPushButton::sizeHint() allows for.
constexpr int iconSpacing = 4;

}  // namespace

BrandButtonStyle::BrandButtonStyle(QFont font, QMargins padding, qreal cornerRadius)
    : font_(std::move(font)), padding_(padding), cornerRadius_(cornerRadius) {}

void BrandButtonStyle::applyTo(QPushButton* button) {
  setParent(button);
  button->setStyle(this);
  FocusRing::attach(button, cornerRadius_);
}

void BrandButtonStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  widget->setFont(font_);
}

QSize BrandButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                         const QWidget* widget) const {
  if (type != CT_PushButton) return QProxyStyle::sizeFromContents(type, option, contents, widget);
  // QPushButton measures its text (and icon plus a gap of 4) and hands that size here.
  return contents.grownBy(padding_);
}

QRect BrandButtonStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
  switch (element) {
    case SE_PushButtonBevel:  // QPushButton::hitButton() asks for this: the whole rectangle takes clicks
    case SE_PushButtonContents:
    case SE_PushButtonFocusRect:
      return option->rect;
    default:
      return QProxyStyle::subElementRect(element, option, widget);
  }
}

int BrandButtonStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
    case PM_ButtonDefaultIndicator:
    case PM_ButtonMargin:
      return 0;
    case PM_ButtonIconSize:
      return QFontMetrics(font_).height();
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

void BrandButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (element != CE_PushButton || !button) return QProxyStyle::drawControl(element, option, painter, widget);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  drawBackground(*painter, QRectF(option->rect), option->state);

  const QColor color = labelColor(option->state);
  const QRect inner = option->rect.marginsRemoved(padding_);
  const QFontMetrics metrics(painter->font());
  const int textWidth = metrics.size(Qt::TextShowMnemonic, button->text).width();
  const bool hasIcon = !button->icon.isNull();
  const int iconWidth = hasIcon ? button->iconSize.width() + iconSpacing : 0;
  const int left = inner.left() + (inner.width() - textWidth - iconWidth) / 2;
  if (hasIcon) {
    const QRect iconRect(left, inner.center().y() - button->iconSize.height() / 2, button->iconSize.width(),
                         button->iconSize.height());
    painter->setOpacity(color.alphaF());
    button->icon.paint(painter, iconRect);
    painter->setOpacity(1);
  }
  painter->setPen(color);
  painter->drawText(QRect(left + iconWidth, inner.top(), textWidth + 1, inner.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic, button->text);
  painter->restore();
}

}  // namespace zephalt
