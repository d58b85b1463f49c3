#pragma once

#include <QWidget>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// A thin determinate progress bar: a rounded zpSunken track filled from the leading edge in the
/// tint (zpPrimary unless set) by `value` (0 to 1, clamped). Colours resolve at paint time, so it
/// follows the appearance. GUI thread only.
class BrandProgressBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int barHeight = 6;

  explicit BrandProgressBar(QWidget* parent = nullptr);

  double value() const { return value_; }
  /// Sets the fraction done; repaints only on a change.
  void setValue(double value);
  void setTint(BrandColor tint);

  QSize sizeHint() const override { return {120, barHeight}; }
  QSize minimumSizeHint() const override { return {barHeight * 2, barHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
  BrandColor tint_ = zpPrimary;
};

}  // namespace zephalt
