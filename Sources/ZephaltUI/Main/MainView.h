#pragma once

#include <QPointer>
#include <QWidget>

#include "ZephaltUI/AppModel.h"

class QListWidget;
class QSplitter;
class QStackedLayout;
class QVBoxLayout;

namespace zephalt {

class AnalyzeModel;
class AnalyzeView;
class AppPagesHost;
class SidebarFooter;
class WizardView;

/// The main window's content over the application model. While the model's first-run wizard is
/// set it shows only the wizard (no cancel; finishing it calls `wizardFinished()`); otherwise a
/// split view: the five sections in a sidebar 190 to 260 wide (210 at first) with the upload
/// footer below, and the current section's page, built anew on every visit so its own state
/// starts empty (the costs page gets a new cost model each time; the Find-space and settings
/// models are the application model's, kept). While the model's `analyzing` is set, a
/// window-modal analysis sheet shows it.
///
/// Holds no state of its own beyond the widgets: the sidebar writes `AppModel::section` (an empty
/// selection is ignored, so one row always stays chosen), and everything shown follows the model.
/// The sidebar is a list in the window's focus chain: Tab reaches it, Up and Down choose the
/// section above or below, and its current row shows keyboard focus.
/// At least 860 by 600. GUI thread only; the model must outlive the view.
class MainView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int minimumContentWidth = 860;
  static constexpr int minimumContentHeight = 600;
  static constexpr int sidebarMinimumWidth = 190;
  static constexpr int sidebarIdealWidth = 210;
  static constexpr int sidebarMaximumWidth = 260;

  explicit MainView(AppModel& app, QWidget* parent = nullptr);
  ~MainView() override;

  AppModel& app() const { return app_; }
  /// The first-run wizard's view; null while the split view shows.
  WizardView* wizardView() const;
  /// The split view; null while the wizard shows.
  QSplitter* splitView() const;
  QListWidget* sidebar() const;
  SidebarFooter* footer() const;
  /// The current section's page.
  QWidget* page() const;
  /// The open analysis sheet, or null.
  AnalyzeView* analysisSheet() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void showContent();
  QWidget* makeSplitView();
  QWidget* makeSidebar();
  QWidget* makePage(AppModel::Section section);
  void showSection();
  void selectionChanged();
  void showAnalysis();

  AppModel& app_;
  AppPagesHost* pagesHost_;  // the application model as the archive pages see it
  QVBoxLayout* layout_;
  QPointer<QWidget> content_;
  QPointer<WizardView> wizardView_;
  QPointer<QSplitter> split_;
  QPointer<QListWidget> sidebar_;
  QPointer<SidebarFooter> footer_;
  QPointer<QWidget> pageHolder_;
  QPointer<QWidget> page_;
  QPointer<AnalyzeView> sheet_;
  /// The analysis the sheet shows: gone with the analysis, so a new one never passes for it.
  QPointer<AnalyzeModel> sheetModel_;
};

}  // namespace zephalt
