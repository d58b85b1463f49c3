#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltUI/Store/QueuedUpload.h"

class QPushButton;
class QVBoxLayout;

namespace zephalt {

class AnalyzeModel;
class BrandText;
class DisclosureGroup;
class ErrorNote;
class Note;
class TapeLabel;
class TickBox;
struct AnalysisSummary;
struct ArchivePlan;

/// The sheet that shows one dropped folder between the drop and the upload: it starts the
/// folder's analysis, shows progress while the folder is scanned, then the summary with its
/// notes, the packing plan, the price card and the options, and lets the user start the upload
/// or skip the folder. Everything it shows comes from `model`; the sheet decides only layout,
/// order, symbols, colours and when each piece shows.
///
/// A window-modal dialog 560 wide, at least 420 and at first 600 high, on zpBackground: a
/// scrolling column (24 of padding, 16 between parts) with the header (the position line when
/// given, the folder's name on tape, the headline once ready) and the phase's content (the error
/// line, the spinner line, or the ready section), a zpBorder divider, and the footer on zpSurface
/// with the one-by-one check box (ready, something to upload, a file going to Deep Archive),
/// "Skip this folder" (with a position) or "Cancel", and "Start upload".
///
/// The sheet follows the model's `changed()` signal: it reads `summary()` once per change and
/// updates its widgets in place, so the three check boxes (only new or changed files, everything
/// to Deep Archive, each file on its own) and the opened state of the skipped-files list survive
/// every change. A check box writes its model flag and shows the model's value back.
///
/// On its first show it calls `analyze()`, but only while the model has no scan and is scanning.
/// "Start upload" (enabled while the model can start) calls `makeQueuedUpload()`, closes the sheet
/// and hands the upload to `onStart`. Return presses the focused button, and "Start upload" while
/// the focus is on none (ReturnKey). Escape, the skip button or closing the window
/// closes the sheet and calls `onCancel`, except that the window's own close button calls the
/// dismiss callback instead when one is set. Each callback is called once, after the sheet has
/// hidden and let go of the model, so it may destroy the model and schedule the sheet's deletion
/// (deleteLater); it must not delete the sheet directly.
///
/// The main window shows it while an analysis is in progress:
///
///   auto* sheet = new AnalyzeView(*analysis, app.analyzingPosition(),
///                                 [&app](QueuedUpload upload) { app.startUpload(std::move(upload)); },
///                                 [&app] { app.cancelAnalysis(); }, window);
///   sheet->setOnDismiss([&app] { app.clearAnalyzing(); });
///   sheet->open();
///
/// `model` must outlive the sheet or its closing, whichever comes first. GUI thread only.
class AnalyzeView : public QDialog {
  Q_OBJECT
 public:
  using StartCallback = std::function<void(QueuedUpload upload)>;
  using CancelCallback = std::function<void()>;

  static constexpr int sheetWidth = 560;
  static constexpr int minimumHeight = 420;
  static constexpr int idealHeight = 600;
  static constexpr int padding = 24;
  static constexpr int spacing = 16;
  static constexpr int headerSpacing = 8;
  static constexpr int planSpacing = 6;
  static constexpr int priceSpacing = 10;
  static constexpr int priceLabelWidth = 140;
  static constexpr int skippedSpacing = 4;
  static constexpr qreal nameSize = 15;

  /// `position` is the folder's place among several dropped folders ("Folder 2 of 3"); absent
  /// for a single folder.
  AnalyzeView(AnalyzeModel& model, std::optional<std::string> position, StartCallback onStart, CancelCallback onCancel,
              QWidget* parent = nullptr);

  /// Called instead of `onCancel` when the sheet is closed by the window's close button.
  void setOnDismiss(CancelCallback onDismiss) { onDismiss_ = std::move(onDismiss); }
  /// Closes the sheet without calling anyone (its owner has moved on to another analysis).
  void dismissQuietly();
  /// The analysis shown; only compared, never read, once the sheet has closed.
  const AnalyzeModel* model() const { return model_; }

  QPushButton* startButton() const { return start_; }
  /// "Skip this folder" or "Cancel".
  QPushButton* skipButton() const { return skip_; }
  /// "Only upload new or changed files" (shown with the previous-archive note).
  TickBox* onlyChangesBox() const { return onlyChanges_; }
  /// "Send everything to Deep Archive this time" (shown while the Amazon Photos pathway is on).
  TickBox* sendEverythingBox() const { return sendEverything_; }
  /// The footer's "Upload each file separately instead (…)".
  TickBox* individuallyBox() const { return individually_; }
  /// The "N items won't be stored" group; null while nothing was skipped.
  DisclosureGroup* skippedGroup() const { return skipped_; }
  /// Every text shown now, top to bottom (for tests and accessibility checks).
  std::vector<QString> visibleTexts() const;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class PriceRow;
  /// One option of the model: how the sheet reads and writes it.
  struct Flag {
    std::function<bool()> get;
    std::function<void(bool)> set;
  };

  QWidget* buildContent();
  QWidget* buildHeader();
  QWidget* buildScanning();
  QWidget* buildReady();
  QWidget* buildPrevious();
  QWidget* buildPlan();
  QWidget* buildPriceCard();
  QWidget* buildFooter();
  TickBox* buildOption(const QString& text, const QFont& font, Flag flag);

  /// Reads the model once and brings every widget up to date.
  void showModel();
  void showHeader(const AnalysisSummary& summary, bool ready);
  void showReady(const AnalysisSummary& summary, const ArchivePlan& plan);
  void showPlan(const AnalysisSummary& summary);
  void showSkipped(const std::vector<std::string>& lines);
  void showFooter(const AnalysisSummary& summary, const ArchivePlan& plan, bool ready);
  /// Sets a check box from the model without writing it back.
  static void showOption(TickBox* box, bool on);

  void startUpload();
  /// Closes the sheet with `result` (once) and then calls `callback`.
  void finish(int result, std::function<void()> callback);

  AnalyzeModel* model_;
  std::optional<std::string> position_;
  StartCallback onStart_;
  CancelCallback onCancel_;
  CancelCallback onDismiss_;
  bool started_ = false;
  /// Set while the window's close button closes the sheet.
  bool closingWindow_ = false;
  bool closed_ = false;

  BrandText* headline_ = nullptr;
  ErrorNote* error_ = nullptr;
  QWidget* scanning_ = nullptr;
  QWidget* ready_ = nullptr;
  Note* sourceNote_ = nullptr;
  Note* libraryNote_ = nullptr;
  QWidget* previous_ = nullptr;
  Note* previousNote_ = nullptr;
  TickBox* onlyChanges_ = nullptr;
  Note* nothingNew_ = nullptr;
  QWidget* plan_ = nullptr;
  BrandText* planHeading_ = nullptr;
  QVBoxLayout* bullets_ = nullptr;
  std::vector<QString> bulletTexts_;
  Note* diskNote_ = nullptr;
  QWidget* priceCard_ = nullptr;
  PriceRow* uploadRow_ = nullptr;
  PriceRow* storageRow_ = nullptr;
  PriceRow* minimumRow_ = nullptr;
  PriceRow* restoreRow_ = nullptr;
  Note* bundleNote_ = nullptr;
  TickBox* sendEverything_ = nullptr;
  QVBoxLayout* readyColumn_ = nullptr;
  DisclosureGroup* skipped_ = nullptr;
  std::vector<std::string> skippedLines_;
  TickBox* individually_ = nullptr;
  QPushButton* skip_ = nullptr;
  QPushButton* start_ = nullptr;
};

}  // namespace zephalt
