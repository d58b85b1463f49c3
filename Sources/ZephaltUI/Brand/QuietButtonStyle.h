#pragma once

#include "ZephaltUI/Brand/BrandButtonStyle.h"
#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// The outlined button: 13-point medium text in `color` (40 % opaque while disabled) with 14 of
/// padding left and right and 7 above and below, on zpSurface (60 % opaque while pressed) in a
/// rounded rectangle of radius 8, outlined inside its edge by 1 of zpBorder at full strength
/// whether enabled or not. The whole rectangle takes clicks; keyboard focus shows the focus ring.
///
///   auto* pause = new QPushButton(tr("Pause"));
///   QuietButtonStyle::apply(pause, zpPrimary);
class QuietButtonStyle final : public BrandButtonStyle {
  Q_OBJECT
 public:
  static constexpr qreal cornerRadius = 8;
  static constexpr qreal disabledTextOpacity = 0.4;
  static constexpr qreal pressedOpacity = 0.6;

  /// Gives `button` the quiet look with label colour `color` (the button owns the style). GUI thread only.
  static void apply(QPushButton* button, BrandColor color);

  /// A new button titled `title` with the quiet look in `color`. It never takes a dialog's default
  /// mark by taking the focus, so the mark stays on the dialog's main action (see ReturnKey). GUI
  /// thread only.
  static QPushButton* makeButton(const QString& title, BrandColor color);

  /// The label colour.
  BrandColor color() const { return color_; }

 protected:
  void drawBackground(QPainter& painter, const QRectF& rect, State state) const override;
  QColor labelColor(State state) const override;

 private:
  explicit QuietButtonStyle(BrandColor color);

  BrandColor color_;
};

}  // namespace zephalt
