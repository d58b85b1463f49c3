#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "ZephaltUI/FindSpace/TreemapLevels.h"

namespace zephalt {

class TreemapTooltip;

/// One level of a whole-disk scan as a treemap, with an inner level inside every folder tile large
/// enough for one. Tiles are coloured by their dominant file kind (fileKindColor), dimmed when the
/// legend highlights another kind, faded when an inner level is drawn over them, and frosted with
/// a snowflake when nobody opened them within the stale period. Hovering outlines the tile under
/// the pointer and shows a tooltip beside it; a click on a tile emits tileClicked().
///
/// The view keeps no model: both levels are worked out from its inputs for every frame
/// (treemapLevels); a pointer movement works them out for its hit test and the paint it causes
/// draws those. It shares the scan it is given and never changes it. Its
/// accessible name is "Map of what takes up space"; the tiles are not exposed one by one.
/// GUI thread only.
class TreemapView final : public QWidget {
  Q_OBJECT
 public:
  /// An empty map (no scan) that reads calendar months in `calendar` (the user's time zone in the
  /// application). Sizes are written by Format::bytes in the user's locale.
  explicit TreemapView(Calendar calendar = Calendar(TimeZone::local()), QWidget* parent = nullptr);
  ~TreemapView() override;

  /// The scan to draw; none draws nothing.
  void setScan(std::shared_ptr<const DiskScanResult> scan);
  /// The folder to show, by its index in the scan's folders; absent (or an index the scan does
  /// not have) shows every root side by side.
  void setFolder(std::optional<std::int64_t> folder);
  /// The stale period in months, for the frost.
  void setStaleAfterMonths(std::int64_t months);
  /// The present moment, for the frost and the tooltip's age line.
  void setNow(Date now);
  /// The kind picked in the legend; absent means none.
  void setHighlight(std::optional<FileKind> kind);

  const std::shared_ptr<const DiskScanResult>& scan() const { return scan_; }
  std::optional<std::int64_t> folder() const { return folder_; }
  std::int64_t staleAfterMonths() const { return staleAfterMonths_; }
  Date now() const { return now_; }
  std::optional<FileKind> highlight() const { return highlight_; }

  /// The tile under the pointer, absent while the pointer is off the map. It is not cleared when
  /// the inputs change: the tooltip of the earlier tile stays until the pointer moves.
  const std::optional<TreemapTile>& hoveredTile() const { return hovered_; }
  /// The pointer's last position over the map, kept when the pointer leaves; starts at (0, 0).
  QPointF hoverPoint() const { return hoverPoint_; }
  /// The hover tooltip (hidden while no tile is hovered).
  const TreemapTooltip& tooltip() const { return *tooltip_; }

  /// Both levels as drawn at the view's current size.
  TreemapLevels levels() const;

  QSize sizeHint() const override;

 signals:
  /// A tile was clicked (the pointer pressed and released over it).
  void tileClicked(const zephalt::TreemapTile& tile);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TreemapInput input() const;
  void hover(QPointF point);
  void showTooltip();
  QStringList tooltipDetails(const TreemapTile& tile) const;

  Calendar calendar_;
  std::shared_ptr<const DiskScanResult> scan_;
  std::optional<std::int64_t> folder_;
  std::int64_t staleAfterMonths_ = 12;
  Date now_;
  std::optional<FileKind> highlight_;
  std::optional<TreemapTile> hovered_;
  QPointF hoverPoint_;
  std::optional<TreemapLevels> pending_;  // worked out by the last pointer movement, for the paint it causes
  QImage layer_;                          // the tile fills' buffer, kept to spare an allocation per frame
  TreemapTooltip* tooltip_;               // child
};

}  // namespace zephalt
