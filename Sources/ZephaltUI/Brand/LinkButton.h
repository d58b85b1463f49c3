#pragma once

#include <QAbstractButton>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// A button drawn as a link: its text alone in `font` and `color` (40 % opaque while disabled),
/// no background or border, a pointing-hand cursor over it, a thin rounded outline in `color`
/// while it shows keyboard focus (FocusRing::follow: after Tab, or a focus the program gave after a
/// key, not after a click). A click, or Space with focus, emits clicked(). Colour
/// resolved at paint time. GUI thread only.
///
///   auto* choose = new LinkButton(tr("Choose folders…"), ZPFont::body(), zpPrimary);
///   connect(choose, &QAbstractButton::clicked, this, &DropZone::choose);
class LinkButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr qreal disabledOpacity = 0.4;

  LinkButton(const QString& text, const QFont& font, BrandColor color, QWidget* parent = nullptr);

  BrandColor color() const { return color_; }

  /// The text's width by one line of the font.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrandColor color_;
};

}  // namespace zephalt
