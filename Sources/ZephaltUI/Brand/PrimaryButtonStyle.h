#pragma once

#include "ZephaltUI/Brand/BrandButtonStyle.h"

namespace zephalt {

/// The filled button: 13-point semibold text in zpOnPrimary with 16 of padding left and right and
/// 8 above and below, on zpPrimary in a rounded rectangle of radius 8. The fill is 35 % opaque
/// while disabled (pressing then changes nothing), 80 % while pressed and opaque otherwise; the
/// text stays fully opaque. The whole rectangle takes clicks; keyboard focus shows the focus ring.
///
///   auto* start = new QPushButton(tr("Start upload"));
///   PrimaryButtonStyle::apply(start);
class PrimaryButtonStyle final : public BrandButtonStyle {
  Q_OBJECT
 public:
  static constexpr qreal cornerRadius = 8;
  static constexpr qreal disabledOpacity = 0.35;
  static constexpr qreal pressedOpacity = 0.8;

  /// Gives `button` the primary look (the button owns the style). GUI thread only.
  static void apply(QPushButton* button);

 protected:
  void drawBackground(QPainter& painter, const QRectF& rect, State state) const override;
  QColor labelColor(State state) const override;

 private:
  PrimaryButtonStyle();
};

}  // namespace zephalt
