#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/FileKind.h"
#include "ZephaltCore/SpaceSuggestions.h"

class QHBoxLayout;
class QVBoxLayout;

namespace zephalt {

class FindSpaceModel;
class FindSpacePageState;
class FlowRow;
class LinkButton;
class RowButton;
class TreemapView;
struct TreemapTile;

/// The content of the Find-space screen's treemap card (the screen puts it in a card on
/// zpSurface), its items 12 apart, for the model's current result:
/// 1. the breadcrumb: "Everything", then a chevron and a link per folder from the root down to the
///    zoomed one (links set the zoom);
/// 2. the map, 360 high over the full width, of the shown folder (shownFolder) with the model's
///    stale period and clock and the page's highlight; a click on a folder tile with children or
///    listed files that is no package zooms into it (zoomTarget), anything else does nothing;
/// 3. the legend in a FlowRow 8 apart: one entry per kind with bytes in the counted folders,
///    largest first (legendEntries), a click toggles the page's highlight; then the frost key;
/// 4. a Help note per root without last-opened dates (lastOpenedNotes);
/// 5. while zoomed, the current-folder panel: the folder's name, size and age, "Part of a bigger
///    stale folder: …" when an ancestor is a suggestion, "Kept in sync by iCloud" when iCloud
///    keeps it, the RowButton when the folder is itself a suggestion, and "Show in Folder"
///    (`model.revealInFinder` of the folder's path).
/// A zoom the current result lacks (left from a larger scan) is cleared from the page. The card
/// keeps no state: zoom and highlight are the page's. It follows the model's result, stale period
/// and suggestions and the page's zoom and highlight. Model and page state must outlive it. GUI
/// thread only.
class TreemapCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spacing = 12;
  static constexpr int mapHeight = 360;
  static constexpr int breadcrumbSpacing = 4;
  static constexpr int legendSpacing = 8;
  static constexpr int panelSpacing = 12;

  TreemapCard(FindSpaceModel& model, FindSpacePageState& page, Calendar calendar,
              std::function<void(const SpaceSuggestion&)> confirmFree, QWidget* parent = nullptr);

  TreemapView* map() const { return map_; }
  /// The breadcrumb's links: "Everything" first, then one per folder of the path.
  std::vector<LinkButton*> breadcrumbLinks() const;
  /// The legend's kind entries, in order (the frost key is not one).
  std::vector<QAbstractButton*> legendButtons() const;
  /// The frost key's text.
  QString frostKey() const;
  /// The texts of the last-opened notes, in order.
  QStringList notes() const;
  /// The current-folder panel, or null while not zoomed.
  QWidget* panel() const { return panel_; }
  /// The texts shown in the panel's left column, top to bottom; empty without a panel.
  QStringList panelTexts() const;
  /// The panel's row control, or null when the zoomed folder is no suggestion.
  RowButton* panelRowButton() const { return panelButton_; }
  /// The panel's "Show in Folder" button, or null without a panel.
  QAbstractButton* revealButton() const { return reveal_; }

 private:
  void refresh();
  void rebuildBreadcrumb();
  void rebuildLegend();
  void rebuildNotes();
  void rebuildPanel();
  void tileClicked(const TreemapTile& tile);

  FindSpaceModel& model_;
  FindSpacePageState& page_;
  Calendar calendar_;
  std::function<void(const SpaceSuggestion&)> confirmFree_;
  QWidget* breadcrumb_;
  QHBoxLayout* breadcrumbLayout_;
  TreemapView* map_;
  QWidget* legend_;
  FlowRow* legendLayout_;
  QWidget* notes_;
  QVBoxLayout* notesLayout_;
  QVBoxLayout* panelHolder_;
  QWidget* panel_ = nullptr;
  RowButton* panelButton_ = nullptr;
  QAbstractButton* reveal_ = nullptr;
};

/// One legend entry: a 12 × 12 swatch of the kind's colour (radius 3), 5 of space, then the kind's
/// name, a blank and its total as a size, in the caption font and zpText, inset 8 left and right
/// and 4 above and below, on a zpPrimarySoft capsule while it is the highlighted kind. Clicking it
/// emits clicked(). Tab reaches it, a click does not focus it; keyboard focus shows the focus ring
/// around the capsule (FocusRing). Colours resolved at paint time. GUI thread only.
class LegendButton : public QAbstractButton {
  Q_OBJECT
 public:
  LegendButton(FileKind kind, std::int64_t bytes, bool highlighted, QWidget* parent = nullptr);

  FileKind kind() const { return kind_; }
  bool isHighlighted() const { return highlighted_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  FileKind kind_;
  bool highlighted_;
};

}  // namespace zephalt
