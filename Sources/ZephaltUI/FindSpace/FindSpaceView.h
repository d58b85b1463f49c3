#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "ZephaltCore/Calendar.h"

class QComboBox;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace zephalt {

class BrandText;
class BusySpinner;
class ErrorNote;
class FindSpaceModel;
class FindSpacePageState;
class FullDiskAccessCard;
class MoveToTrashSheet;
class NotScannedCard;
class SuggestionListCard;
class SymbolLabel;
class TickBox;
class TreemapCard;

/// The Find-space screen: one FindSpaceModel in a vertical scrolling column (24 from every side,
/// items 16 apart, full width):
/// 1. the header: "Find space" with "Cancel" while scanning, else "Scan my computer" (no result) or
///    "Scan again"; the help line; the progress line (spinner and "Looked at … so far" while
///    scanning, else "Not scanned yet" or "Scanned " and how long ago); the two pickers "Not opened
///    in" (220 wide) and "At least" (170 wide), 18 apart, bound to the model's choices (a stored
///    value outside the choices shows as one more entry); and, while external drives are mounted,
///    "Also scan:" with a check box per drive (on appends its path to `tickedDrives`, off removes
///    every equal path; the drives are asked afresh each time the screen is shown, the ticked
///    drives change or a result arrives);
/// 2. the Full Disk Access card while the model asks for access;
/// 3. the model's failure text while the phase is Failed;
/// 4. the note after the last trash pass;
/// 5. while the model holds a result (also during a new scan): the treemap card, the suggestion
///    list card and, when the scan left places out, the not-scanned card (made anew, closed, for
///    every result).
/// Each time the screen is shown it reads the saved scan (`loadSavedResult`) and then, when a
/// result is there, refreshes the row states; hiding or destroying the screen stops that.
/// The free button of a row opens the Move-to-Trash sheet; "Move to Trash" closes it, runs
/// `freeSpace` and, when the pass ends and the screen still exists, sets the note "Moved n files
/// to the Trash.". The pass itself belongs to the model and finishes without the screen.
///
/// How the application builds it, for the main window's Find-space page:
///   auto* page = new FindSpaceView(appModel.findSpaceModel());   // no access gate on Linux
/// `openSystemSettings` is what "Open System Settings" on the Full Disk Access card does; the
/// card shows only when the environment reports no access, which the real one never does, so the
/// application passes nothing. The screen keeps zoom, highlight, the open sheet and the note
/// itself (pageState()); everything else is the model's. The model must outlive the screen.
/// Paths are shown relative to the home folder the process reports (QDir::homePath()), ages and
/// dates in the local time zone. GUI thread only.
class FindSpaceView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int margin = 24;
  static constexpr int itemSpacing = 16;
  static constexpr int headerSpacing = 10;
  static constexpr int cardSpacing = 12;
  static constexpr int accessCardSpacing = 10;
  static constexpr int progressSpacing = 8;
  static constexpr int pickerSpacing = 18;
  static constexpr int stalePickerWidth = 220;
  static constexpr int minimumPickerWidth = 170;
  static constexpr int driveSpacing = 14;
  static constexpr int driveNameSlack = 8;

  explicit FindSpaceView(FindSpaceModel& model, std::function<void()> openSystemSettings = {},
                         QWidget* parent = nullptr);
  ~FindSpaceView() override;

  FindSpaceModel& model() const { return model_; }
  /// The screen's own state: zoom, highlight, the suggestion being confirmed, the note.
  FindSpacePageState& pageState() const { return *page_; }

  // The parts tests and the gallery reach for.
  QScrollArea* scrollArea() const { return scroll_; }
  /// "Scan my computer" / "Scan again", or null while "Cancel" shows instead.
  QPushButton* scanButton() const;
  /// "Cancel", or null while not scanning.
  QPushButton* cancelButton() const;
  QString progressText() const;
  bool isProgressSpinning() const;
  QComboBox* stalePicker() const { return stalePicker_; }
  QComboBox* minimumPicker() const { return minimumPicker_; }
  /// The drive check boxes, in the model's order; empty while the row is hidden.
  std::vector<TickBox*> driveBoxes() const;
  /// The Full Disk Access card, or null while it is not shown.
  FullDiskAccessCard* accessCard() const;
  /// The failure text shown, or empty.
  QString failureText() const;
  /// The note shown, or empty.
  QString noteText() const;
  /// The result cards, or null while there is no result (or no not-scanned entry).
  TreemapCard* treemapCard() const;
  SuggestionListCard* listCard() const;
  NotScannedCard* notScannedCard() const { return notScanned_; }
  /// The open Move-to-Trash sheet, or null.
  MoveToTrashSheet* sheet() const { return sheet_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* makeColumn(std::function<void()> openSystemSettings);
  QWidget* makeHeader();
  QWidget* makeTitleRow();
  QWidget* makeProgressRow();
  QWidget* makeFilterRow();
  QWidget* labelledPicker(const QString& title, QComboBox* picker, int width);

  void showPhase();
  void showPickers();
  void showDrives();
  void showAccess();
  void showNote();
  void showResult();
  void showConfirming();

  void startShowTask();
  void stopShowTask();
  void confirmFree();

  FindSpaceModel& model_;
  FindSpacePageState* page_;  // child
  Calendar calendar_;
  QString home_;

  QScrollArea* scroll_ = nullptr;
  QPushButton* scan_ = nullptr;
  QPushButton* cancel_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  BrandText* progress_ = nullptr;
  QComboBox* stalePicker_ = nullptr;
  QComboBox* minimumPicker_ = nullptr;
  QWidget* driveRow_ = nullptr;
  std::vector<std::string> shownDrives_;
  std::vector<TickBox*> driveBoxes_;
  QWidget* accessCard_ = nullptr;
  FullDiskAccessCard* accessContent_ = nullptr;
  ErrorNote* failure_ = nullptr;
  SymbolLabel* note_ = nullptr;
  QWidget* treemapCard_ = nullptr;
  TreemapCard* treemapContent_ = nullptr;
  QWidget* listCard_ = nullptr;
  SuggestionListCard* listContent_ = nullptr;
  QVBoxLayout* notScannedHolder_ = nullptr;
  NotScannedCard* notScanned_ = nullptr;
  QPointer<MoveToTrashSheet> sheet_;
  std::optional<std::stop_source> showTask_;
};

}  // namespace zephalt
