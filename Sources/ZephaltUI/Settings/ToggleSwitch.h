#pragma once

#include <QAbstractButton>

namespace zephalt {

/// A switch-style toggle: a capsule 38 wide and 22 high, filled with zpPrimary when on and
/// zpBorder when off, with a white knob at the side of its state; the whole control at 40 %
/// while disabled. A checkable button: a click or Space flips it and emits `toggled`. Keyboard
/// focus shows the focus ring around the capsule (FocusRing). It has no visible label; give it an
/// accessible name. Colours are resolved at paint time. GUI thread only.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int trackWidth = 38;
  static constexpr int trackHeight = 22;
  static constexpr int knobInset = 2;

  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;
};

}  // namespace zephalt
