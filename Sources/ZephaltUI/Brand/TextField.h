#pragma once

#include <QLineEdit>

namespace zephalt {

/// A one-line text field in the rounded-border look: text in the 13-point system font and zpText
/// on zpSurface, in a rounded rectangle of radius 6 outlined inside its edge by zpBorder (zpPrimary
/// at 1.5 while it has focus); the placeholder in zpTextSecondary, the selection on zpPrimary.
/// Everything else is QLineEdit's. Its colours follow the appearance (AppearanceMonitor). GUI
/// thread only.
///
///   auto* email = new TextField;
///   email->setPlaceholderText("name@example.com");
class TextField : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr qreal cornerRadius = 6;
  /// Space between the outline and the text, left and right, and above and below.
  static constexpr int horizontalInset = 7;
  static constexpr int verticalInset = 5;

  explicit TextField(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColors();
};

}  // namespace zephalt
