#pragma once

#include <QBasicTimer>
#include <QWidget>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// A small indeterminate progress indicator, the kind a control shows while it waits: twelve
/// short spokes round a centre, the leading spoke at full strength and the eleven behind it
/// fading, the lead moving on one spoke twelve times a second. It turns only while it is visible,
/// so a hidden spinner costs nothing. Colour resolved at paint time (zpTextSecondary unless told
/// otherwise). Square, `edge` on a side; `smallEdge` is the small control size the sign-in and
/// setup steps use. GUI thread only.
///
///   auto* spinner = new BusySpinner;            // 16 × 16, zpTextSecondary
///   spinner->setVisible(model.isSigningIn());
class BusySpinner : public QWidget {
  Q_OBJECT
 public:
  static constexpr int smallEdge = 16;
  static constexpr int spokes = 12;
  /// Time between two steps of the lead spoke.
  static constexpr int stepMilliseconds = 1000 / spokes;

  explicit BusySpinner(int edge = smallEdge, BrandColor color = zpTextSecondary, QWidget* parent = nullptr);

  /// The spoke in the lead, 0 (twelve o'clock) to 11, clockwise.
  int phase() const { return phase_; }
  /// Whether it is turning (it is exactly while visible).
  bool isTurning() const { return timer_.isActive(); }

  QSize sizeHint() const override { return QSize(edge_, edge_); }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int edge_;
  BrandColor color_;
  int phase_ = 0;
  QBasicTimer timer_;
};

}  // namespace zephalt
