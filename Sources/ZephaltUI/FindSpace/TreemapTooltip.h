#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace zephalt {

/// The treemap's hover tooltip: the tile's name in the 12-point semibold system font, then its
/// detail lines in ZPFont::caption, all in zpText, 2 apart, inside 8 of padding on zpSurface in a
/// rounded rectangle of radius 8 outlined inside its edge by 1 of zpBorder. Its size follows its
/// text. It takes no pointer events: hovering and clicking pass through to the map beneath.
/// GUI thread only.
class TreemapTooltip final : public QWidget {
  Q_OBJECT
 public:
  explicit TreemapTooltip(QWidget* parent = nullptr);

  /// Shows `title` over `details` (one line each) and resizes to fit; nothing happens when both
  /// are what it shows already.
  void setLines(const QString& title, const QStringList& details);

  QString title() const { return title_; }
  QStringList details() const { return details_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
  QString title_;
  QStringList details_;
};

}  // namespace zephalt
