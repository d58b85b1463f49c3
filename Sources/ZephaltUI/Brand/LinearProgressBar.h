#pragma once

#include <QWidget>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

/// A linear progress bar from 0 to 1: a track of zpBorder `barHeight` high with round ends, the
/// part up to `value` filled with `tint`. Takes the full width. Colours are resolved at paint
/// time. GUI thread only.
class LinearProgressBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int barHeight = 6;

  explicit LinearProgressBar(double value = 0, BrandColor tint = zpPrimary, QWidget* parent = nullptr);

  /// The value shown, clamped to 0…1 (anything not a number shows as 0).
  double value() const { return value_; }
  void setValue(double value);
  BrandColor tint() const { return tint_; }
  void setTint(BrandColor tint);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
  BrandColor tint_;
};

}  // namespace zephalt
