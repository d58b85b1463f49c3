#pragma once

#include <QWidget>

namespace zephalt {

/// A horizontal line 1 high across the full width, in zpBorder (resolved at paint time): the
/// divider between a sheet's content and its footer, between rows of a list, and inside cards.
/// GUI thread only.
class Divider : public QWidget {
  Q_OBJECT
 public:
  explicit Divider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zephalt
