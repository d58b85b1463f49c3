#pragma once

#include <QWidget>

namespace zephalt {

/// A stepper: a small upright control with an up arrow in its top half and a down arrow in its
/// bottom half, 15 wide and 22 high, on zpSurface in a rounded rectangle outlined by zpBorder.
/// It shows no number (its label does). A click on a half, or the Up or Down key, steps the value
/// by one within `minimum`–`maximum` and emits `stepped` with the new value; a half whose step
/// would leave the range is faded and does nothing. A value outside the range (set by the
/// program) is shown as it is: stepping towards the range moves it to the nearest bound.
/// Keyboard focus shows the focus ring around it (FocusRing). GUI thread only.
class Stepper : public QWidget {
  Q_OBJECT
 public:
  static constexpr int controlWidth = 15;
  static constexpr int controlHeight = 22;

  Stepper(int minimum, int maximum, QWidget* parent = nullptr);

  int value() const { return value_; }
  /// Shows `value` without emitting `stepped`.
  void setValue(int value);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }

  /// Whether a step up (down) is possible: the value is below the maximum (above the minimum).
  bool canStepUp() const { return value_ < maximum_; }
  bool canStepDown() const { return value_ > minimum_; }
  /// Steps as a click on the top (bottom) half does.
  void stepUp();
  void stepDown();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  /// A user's step, with the new value.
  void stepped(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void step(int value);

  int minimum_;
  int maximum_;
  int value_;
};

}  // namespace zephalt
