#pragma once

#include <QFont>
#include <QMargins>
#include <QProxyStyle>

class QPushButton;

namespace zephalt {

/// What the two button looks share: a QProxyStyle for one QPushButton that draws the whole button
/// itself (background, optional icon, text) from a font, paddings and a background given by the
/// subclass, makes the whole rectangle the hit area, and follows the appearance because it resolves
/// colours while painting. A button with keyboard focus shows the focus ring (FocusRing) around its
/// rounded rectangle. Not for use on its own: see PrimaryButtonStyle and QuietButtonStyle.
class BrandButtonStyle : public QProxyStyle {
  Q_OBJECT
 public:
  /// Gives `button` this style and its focus ring; the button owns both.
  void applyTo(QPushButton* button);

  void polish(QWidget* widget) override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override;
  QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;

 protected:
  /// The label in `font` with `padding` around it, on a background whose corners have `cornerRadius`.
  BrandButtonStyle(QFont font, QMargins padding, qreal cornerRadius);

  /// Paints the background into `rect` for a button in `state`.
  virtual void drawBackground(QPainter& painter, const QRectF& rect, State state) const = 0;
  /// The colour and opacity of the label (icon and text) for a button in `state`.
  virtual QColor labelColor(State state) const = 0;

  static bool isEnabled(State state) { return state & State_Enabled; }
  static bool isPressed(State state) { return (state & State_Enabled) && (state & State_Sunken); }

 private:
  QFont font_;
  QMargins padding_;
  qreal cornerRadius_;
};

}  // namespace zephalt
