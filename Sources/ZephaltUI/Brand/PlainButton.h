#pragma once

#include <QAbstractButton>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// A button in the plain style: no background and no frame, only a symbol and/or a title in one
/// font and one brand colour (the symbol first, 6 apart), drawn at 40 % opacity while disabled and
/// 60 % while pressed. For back buttons, links and small icon buttons such as a banner's "xmark".
/// Tab reaches it, a click does not focus it; keyboard focus shows the focus ring around it
/// (FocusRing) with corners of `focusCornerRadius`. A button with a symbol only should be given an
/// accessible name. Colours are resolved at paint time. GUI thread only.
class PlainButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int spacing = 6;
  static constexpr qreal focusCornerRadius = 4;

  /// `symbol` (a symbol name, or empty for none) and `title` (may be empty) in `font` and `color`.
  PlainButton(const QString& symbol, const QString& title, const QFont& font, BrandColor color,
              QWidget* parent = nullptr);

  QString symbol() const { return symbol_; }
  BrandColor color() const { return color_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal symbolWidth() const;

  QString symbol_;
  BrandColor color_;
};

}  // namespace zephalt
