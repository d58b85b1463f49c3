#pragma once

#include <QStyledItemDelegate>

namespace zephalt {

/// Paints one row of the archive detail page's file lists (a delegate, so a list of a million rows
/// makes no object per row): the symbol "folder" in zpPrimary or "doc" in zpTextSecondary, 8
/// apart the name in ZPFont::body() and zpText on one line, cut off in the middle when too long,
/// and at the trailing edge the size (`Format::bytes`) in ZPFont::caption() with digits of equal
/// width in zpTextSecondary. A photo of the Amazon Photos section adds "In Amazon Photos"
/// (caption, zpAccent) after the size; the section's header row is drawn by the widget the page
/// puts on it. A picked row lies on a plate of zpPrimarySoft with corners of `plateRadius`; while
/// the list shows keyboard focus (FocusRing), the current row's plate is edged inside with the
/// focus ring's line. Reads the `FileListRole`s of the index. GUI thread only.
class FileRow : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int rowHeight = 28;
  static constexpr int spacing = 8;
  static constexpr int horizontalPadding = 6;
  static constexpr qreal plateRadius = 6;

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace zephalt
