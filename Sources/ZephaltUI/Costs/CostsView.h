#pragma once

#include "ZephaltUI/Main/SectionPage.h"

namespace zephalt {

class CostsModel;
class ProgressBar;

/// The costs section of the main window: one `CostsModel` snapshot drawn as a read-only page in
/// the section-page frame. Top to bottom: the header; two `Figure`s (monthly from now on, so far
/// this month); the free-download card (a bar of `freeDownloadFraction`, tinted zpWarning once the
/// downloads reach the allowance, and how much is used); the notes card (photos in Amazon Photos,
/// early-delete charges), only when there is something to note; the per-archive table, only with
/// rows; and the spending-alert note. It has no buttons, starts no work and keeps no state: a newer
/// picture of costs is a new model, shown by `showFigures()` (the page keeps its scroll position). A
/// model must outlive the call that shows it only (everything is read then). GUI thread only.
class CostsView : public SectionPage {
  Q_OBJECT
 public:
  /// Widths of the table's three figure columns; a column whose widest text is wider takes that width.
  static constexpr int monthlyWidth = 130;
  static constexpr int paidThroughWidth = 170;
  static constexpr int remainingWidth = 90;
  /// Space between two cells of a table line, so that trailing figures never touch.
  static constexpr int cellSpacing = 8;

  explicit CostsView(const CostsModel& model, QWidget* parent = nullptr);

  /// Draws the page anew from `model`.
  void showFigures(const CostsModel& model);

  /// The free-download bar (for tests).
  ProgressBar* freeDownloadBar() const { return freeDownloadBar_; }
  /// The notes card, or null when the page has none.
  QWidget* notesCard() const { return notesCard_; }
  /// The per-archive table, or null when the page has none.
  ListCard* table() const { return table_; }

 private:
  QWidget* buildFigures(const CostsModel& model);
  QWidget* buildFreeDownloadCard(const CostsModel& model);
  QWidget* buildNotesCard(const CostsModel& model);
  ListCard* buildTable(const CostsModel& model);

  ProgressBar* freeDownloadBar_ = nullptr;
  QWidget* notesCard_ = nullptr;
  ListCard* table_ = nullptr;
};

}  // namespace zephalt
