#pragma once

#include <QScrollArea>
#include <QWidget>

class QVBoxLayout;

namespace zephalt {

/// The frame the archive list, restores and costs pages share: a vertical scroll area
/// (setUpVerticalScrolling: no horizontal scrolling, no keyboard focus of its own) on zpBackground
/// holding one column aligned to the leading edge, its parts `spacing` apart, `padding` from every
/// side, at most `maximumColumnWidth` wide and centred in the width there is. A page adds its parts
/// to `column()` top to bottom; the column keeps them at the top when the page is taller than they
/// are. GUI thread only.
class SectionPage : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int padding = 28;
  static constexpr int spacing = 16;
  static constexpr int maximumColumnWidth = 820;

  explicit SectionPage(QWidget* parent = nullptr);

  /// The column's layout; the page's parts go here.
  QVBoxLayout* column() const { return column_; }
  /// The widget holding the column (for tests: its geometry is the column's).
  QWidget* columnWidget() const { return columnWidget_; }

 private:
  QWidget* columnWidget_;
  QVBoxLayout* column_;
};

/// A list inside a section page: rows one under another with no space between them, on zpSurface
/// in a rounded rectangle of radius 12 outlined inside its edge by 1 of zpBorder, a 1-high line of
/// zpBorder between two rows (none above the first or below the last). GUI thread only.
class ListCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal cornerRadius = 12;

  explicit ListCard(QWidget* parent = nullptr);

  /// Appends `row` (the card takes ownership), after a divider unless it is the first.
  void addRow(QWidget* row);
  /// Number of rows.
  int rowCount() const { return rows_; }
  /// Number of dividers: one fewer than the rows, never negative.
  int dividerCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* layout_;
  int rows_ = 0;
};

}  // namespace zephalt
