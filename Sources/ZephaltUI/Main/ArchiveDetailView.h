#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ZephaltUI/Main/RemoveSheet.h"

class QItemSelection;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace zephalt {

class ArchiveDetailModel;
class ArchiveTreeModel;
class BrandText;
class FileMatchesModel;
class PlainButton;
class RestoreModel;
class SectionPagesHost;
class StatusBadge;

/// One stored archive inside the main window, in place of the archive list: the header (back
/// button "Archives", the name on tape with the status badge and, when the catalog lists files,
/// "Get files back…" and "Remove from this Mac…", the stored line, the minimum-storage figures,
/// the result of the last removal, the search field with the picked count) and the file list.
///
/// The list is the archive's tree (folders expand; the photos handed to Amazon Photos follow in
/// their own section, at most 200, not selectable) while the search text as typed is empty, and
/// the flat list of matching files otherwise; both are item views over models that make no object
/// per row, painted by `FileRow`. Rows are picked with the usual extended selection (click,
/// Ctrl-click, Shift-click), kept in step with `model.selection` both ways: what the view picks
/// or drops is added to or taken from the model's set, and a set given to the model shows in the
/// view. Picks that the current list does not show (a file picked among search results, a
/// folder's path while searching) stay in the set.
///
/// "Get files back…" (while something is picked and the archive is complete) opens the restore
/// sheet over a fresh `RestoreModel` of the selection and the application's clock read then;
/// closing the sheet drops that model (a request on its way is still recorded by the tracker).
/// "Remove from this Mac…" (while the model gives no reason against it) opens the `RemoveSheet`;
/// a removal that moved files shows "Moved <n file(s)> to the Trash" until the page is left. When
/// the page is shown while the application holds demo restore paths, it takes them, picks them and
/// opens the restore sheet for them without the button's checks.
///
/// The page owns its model; the host must outlive the page. GUI thread only.
class ArchiveDetailView : public QWidget {
  Q_OBJECT
 public:
  ArchiveDetailView(SectionPagesHost& app, std::unique_ptr<ArchiveDetailModel> model, std::function<void()> onBack,
                    QWidget* parent = nullptr);
  ~ArchiveDetailView() override;

  ArchiveDetailModel& model() const { return *model_; }

  /// "Get files back…": opens the restore sheet for the selection when the button is enabled.
  void getFilesBack();
  /// "Remove from this Mac…": opens the removal sheet when the button is enabled.
  void confirmRemoval();

  /// For tests: the parts of the page.
  PlainButton* backButton() const { return backButton_; }
  /// Null when the catalog lists no files (and so for the removal button).
  QPushButton* restoreButton() const { return restoreButton_; }
  QPushButton* removeButton() const { return removeButton_; }
  QLineEdit* searchField() const { return searchField_; }
  /// The picked-count help, or null when the catalog lists no files.
  BrandText* pickedHelp() const { return pickedHelp_; }
  /// The removal result badge; hidden until a removal returned a number.
  StatusBadge* resultBadge() const { return resultBadge_; }
  QTreeView* treeView() const { return treeView_; }
  QListView* matchesView() const { return matchesView_; }
  ArchiveTreeModel* treeModel() const { return treeModel_; }
  FileMatchesModel* matchesModel() const { return matchesModel_; }
  /// Whether the flat search results show instead of the tree.
  bool isShowingMatches() const;
  /// The restore model while the restore sheet is open, else null.
  RestoreModel* restoring() const { return restoring_.get(); }
  QDialog* restoreSheet() const { return restoreSheet_; }
  RemoveSheet* removeSheet() const { return removeSheet_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildTitleRow();
  QWidget* buildActions();
  QWidget* buildFiguresRow();
  QWidget* buildSearchRow();
  QWidget* buildFileList();
  QWidget* buildPhotosHeader();

  void showSearch();
  void showSelection();
  void showActions();
  void takeViewSelection(const QItemSelection& selected, const QItemSelection& deselected);
  void openRestoreSheet(const std::set<std::string>& paths);
  void closeRestoreSheet();
  void closeRemoveSheet(std::optional<int> moved);

  SectionPagesHost& app_;
  std::unique_ptr<ArchiveDetailModel> model_;
  std::function<void()> onBack_;

  PlainButton* backButton_ = nullptr;
  QPushButton* restoreButton_ = nullptr;
  QPushButton* removeButton_ = nullptr;
  StatusBadge* resultBadge_ = nullptr;
  QLineEdit* searchField_ = nullptr;
  BrandText* pickedHelp_ = nullptr;
  QStackedWidget* lists_ = nullptr;
  QTreeView* treeView_ = nullptr;
  QListView* matchesView_ = nullptr;
  ArchiveTreeModel* treeModel_ = nullptr;
  FileMatchesModel* matchesModel_ = nullptr;
  /// Set while the page writes the model's selection into a view, so the view's echo is ignored.
  bool showingSelection_ = false;

  std::unique_ptr<RestoreModel> restoring_;
  QPointer<QDialog> restoreSheet_;
  QPointer<RemoveSheet> removeSheet_;
};

}  // namespace zephalt
