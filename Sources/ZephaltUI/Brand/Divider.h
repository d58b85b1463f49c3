#pragma once

#include <QWidget>

namespace zephalt {

/// A horizontal line 1 high in zpBorder over the full available width; colour resolved at paint
/// time. GUI thread only.
class Divider : public QWidget {
  Q_OBJECT
 public:
  explicit Divider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zephalt
