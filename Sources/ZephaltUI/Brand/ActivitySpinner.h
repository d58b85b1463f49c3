#pragma once

#include <QTimer>
#include <QWidget>

namespace zephalt {

/// A small spinning progress indicator: three quarters of a ring, `diameter` across and 2 thick,
/// in zpTextSecondary, turning once a second while the widget is visible (the timer stops while
/// it is hidden). GUI thread only.
class ActivitySpinner : public QWidget {
  Q_OBJECT
 public:
  static constexpr int diameter = 16;

  explicit ActivitySpinner(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {diameter, diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  int angle_ = 0;
};

}  // namespace zephalt
