/*
 * Builds one archive's detail page and keeps it in step with its `ArchiveDetailModel`: a header
 * (back button, title with the two actions, the stored line, the storage figures, the removal
 * result badge and the search row) above a stack holding the archive tree and the flat list of
 * matches. Typing goes to the model, whose `searchChanged` brings `showSearch`, which picks the
 * list and puts the model's selection back into it. Picking rows goes the other way through
 * `takeViewSelection`, with `showingSelection_` keeping each direction from echoing into the
 * other. Both paths end in `showActions`. The page owns the restore model while its sheet is open
 * and opens at most one restore sheet and one remove sheet.
 */
#include "ZephaltUI/Main/ArchiveDetailView.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/Appearance.h"
#include "ZephaltUI/Brand/BrandScrollBars.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/PlainButton.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/SymbolLabel.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Brand/TextField.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveStatusBadge.h"
#include "ZephaltUI/Main/FileListModels.h"
#include "ZephaltUI/Main/FileRow.h"
#include "ZephaltUI/Main/RemoveSheet.h"
#include "ZephaltUI/Main/SectionPage.h"
#include "ZephaltUI/Main/SectionPagesHost.h"
#include "ZephaltUI/Restore/RestoreModel.h"
#include "ZephaltUI/Restore/RestoreSheet.h"

namespace zephalt {

namespace {

/// Where "Open Amazon Photos" leads: the Amazon Photos web page.
const QUrl amazonPhotosURL(QStringLiteral("https://www.amazon.com/photos"));

/// Whether a top-level row of `model` can become the current one. The rows that cannot (the
/// photos handed to Amazon Photos and their heading) come after all the others.
bool hasEnabledRow(const QAbstractItemModel& model) {
  // Stops at the first enabled row; an empty model has none and gives false.
  for (int row = 0; row < model.rowCount(); ++row)
    if (model.flags(model.index(row, 0)).testFlag(Qt::ItemIsEnabled)) return true;
  return false;
}

/// A list takes the keyboard focus only while it has a row that can become the current one, which
/// shows the focus (FileRow): a stop on a list of photos handed to Amazon Photos, or on no match,
/// would show nothing and its keys would do nothing.
void takeFocusWhileARowCanBeCurrent(QAbstractItemView& view) {
  // Reads the view's model on each run, so the policy follows the rows as they are now.
  const auto update = [&view] { view.setFocusPolicy(hasEnabledRow(*view.model()) ? Qt::StrongFocus : Qt::NoFocus); };
  const QAbstractItemModel* model = view.model();
  // These four signals cover every way the rows can change; the view is the context, so the
  // connections end with it.
  QObject::connect(model, &QAbstractItemModel::modelReset, &view, update);
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &view, update);
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, &view, update);
  QObject::connect(model, &QAbstractItemModel::layoutChanged, &view, update);
  // Run once now, so the policy fits the rows the view starts with.
  update();
}

/// The views paint every row themselves (FileRow), the current row's keyboard focus included; the
/// style's own selection fill is switched off.
void prepareListView(QAbstractItemView& view, QAbstractItemDelegate* delegate) {
  view.setFrameShape(QFrame::NoFrame);
  view.setItemDelegate(delegate);
  // Extended selection lets Shift and Ctrl/Cmd pick several rows, which the restore reads as a
  // set.
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.viewport()->setAutoFillBackground(false);
  view.setAutoFillBackground(false);
  QPalette palette = view.palette();
  // A transparent highlight keeps the style from filling selected rows; a transparent base lets
  // the page's own background (paintEvent) show through.
  palette.setColor(QPalette::Highlight, Qt::transparent);
  palette.setColor(QPalette::Base, Qt::transparent);
  view.setPalette(palette);
  applyBrandScrollBars(view);
  // FileRow draws the focus itself, so the viewport repaints whenever the focus ring is shown or
  // hidden.
  QObject::connect(FocusRing::follow(&view), &FocusRing::shownChanged, view.viewport(), qOverload<>(&QWidget::update));
}

/// The tree of the archive: draws its own disclosure chevrons in the brand's secondary colour.
class FileTreeView : public QTreeView {
 public:
  FileTreeView() {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // The indentation is also the width of the strip drawBranches puts each chevron in.
    setIndentation(18);
  }

 protected:
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
    // Files get no chevron; only rows with children can open.
    if (!model()->hasChildren(index)) return;
    const int size = indentation();
    // Centres the chevron in the last indentation-wide strip of the branch area: with 18 it sits 9
    // px left of the rect's right edge.
    const QPointF centre(rect.right() - size / 2.0, rect.center().y() + 0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(centre);
    // The same right-pointing chevron, turned a quarter, points down for an open folder.
    if (isExpanded(index)) painter->rotate(90);
    paintSymbol(*painter, QPointF(0, 0), 11, QStringLiteral("chevron.right"), zpTextSecondary.current());
    // save/restore keep the translation and rotation from reaching the next row's painting.
    painter->restore();
  }
};

}  // namespace

ArchiveDetailView::ArchiveDetailView(SectionPagesHost& app, std::unique_ptr<ArchiveDetailModel> model,
                                     std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), app_(app), model_(std::move(model)), onBack_(std::move(onBack)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildHeader());
  // The list gets stretch 1, so it takes all the height the header leaves.
  column->addWidget(buildFileList(), 1);

  connect(model_.get(), &ArchiveDetailModel::searchChanged, this, &ArchiveDetailView::showSearch);
  connect(model_.get(), &ArchiveDetailModel::selectionChanged, this, &ArchiveDetailView::showSelection);
  // Puts the first list up and applies the model's starting selection before the page shows.
  showSearch();
  showActions();
}

ArchiveDetailView::~ArchiveDetailView() {
  // The sheets refer to the models this page owns: they go first.
  delete restoreSheet_.data();
  delete removeSheet_.data();
}

// MARK: Header

QWidget* ArchiveDetailView::buildHeader() {
  auto* header = new QWidget;
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(28, 22, 28, 12);
  layout->setSpacing(14);

  backButton_ = new PlainButton("chevron.left", "Archives", ZPFont::body(), zpPrimary);
  // onBack_ may be empty; the button then does nothing.
  connect(backButton_, &QAbstractButton::clicked, this, [this] {
    if (onBack_) onBack_();
  });
  layout->addWidget(backButton_, 0, Qt::AlignLeft);
  layout->addWidget(buildTitleRow());

  const ArchiveRecord& record = model_->record();
  layout->addWidget(new BrandText(qtText("Stored " + Format::day(record.createdAt) + " from " + record.sourcePath),
                                  ZPFont::caption(), zpTextSecondary, TextFlow::oneLineMiddle));
  // The figures row appears only when at least one figure exists; buildFiguresRow adds just the
  // ones present.
  if (model_->paidThroughText() || model_->commitmentText()) layout->addWidget(buildFiguresRow());

  resultBadge_ = new StatusBadge({}, "trash", zpSuccess);
  // Hidden until a removal reports a count in closeRemoveSheet.
  resultBadge_->hide();
  layout->addWidget(resultBadge_, 0, Qt::AlignLeft);
  layout->addWidget(buildSearchRow());
  return header;
}

QWidget* ArchiveDetailView::buildTitleRow() {
  auto* title = new QWidget;
  auto* layout = row(title, 14);
  layout->addWidget(new TapeLabel(qtText(model_->record().name), 17), 0, Qt::AlignVCenter);
  layout->addWidget(new ArchiveStatusBadge(model_->record()), 0, Qt::AlignVCenter);
  layout->addStretch(1);
  // Without catalog files neither action button is made, so restoreButton_ and removeButton_ stay
  // null; showActions, getFilesBack and confirmRemoval check for that.
  if (!model_->record().files.empty()) layout->addWidget(buildActions(), 0, Qt::AlignVCenter);
  return title;
}

QWidget* ArchiveDetailView::buildActions() {
  auto* actions = new QWidget;
  auto* layout = row(actions, 8);
  restoreButton_ = new QPushButton("Get files back\u2026");
  PrimaryButtonStyle::apply(restoreButton_);
  removeButton_ = new QPushButton("Remove from this computer\u2026");
  QuietButtonStyle::apply(removeButton_, zpDanger);
  for (QPushButton* button : {restoreButton_, removeButton_}) {
    // A fixed size policy keeps each button at its own size instead of stretching across the row.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(button);
  }
  connect(restoreButton_, &QPushButton::clicked, this, &ArchiveDetailView::getFilesBack);
  connect(removeButton_, &QPushButton::clicked, this, &ArchiveDetailView::confirmRemoval);
  return actions;
}

QWidget* ArchiveDetailView::buildFiguresRow() {
  auto* figures = new QWidget;
  auto* layout = row(figures, 18);
  if (const auto paidThrough = model_->paidThroughText())
    layout->addWidget(new SymbolLabel("calendar", qtText(*paidThrough), ZPFont::body(), zpText, TextFlow::oneLine), 0,
                      Qt::AlignVCenter);
  if (const auto commitment = model_->commitmentText())
    layout->addWidget(new BrandText(qtText(*commitment), ZPFont::body(), zpTextSecondary, TextFlow::oneLine), 0,
                      Qt::AlignVCenter);
  layout->addStretch(1);
  return figures;
}

QWidget* ArchiveDetailView::buildSearchRow() {
  auto* search = new QWidget;
  auto* layout = row(search, 12);
  searchField_ = new TextField;
  searchField_->setPlaceholderText("Search this archive");
  searchField_->setMaximumWidth(320);
  searchField_->setClearButtonEnabled(false);
  // Every change goes to the model as UTF-8; the model emits searchChanged only when the text
  // differs, which brings showSearch.
  connect(searchField_, &QLineEdit::textChanged, this,
          [this](const QString& typed) { model_->setSearch(typed.toStdString()); });
  layout->addWidget(searchField_, 1, Qt::AlignVCenter);
  // Made under the same condition as the action buttons, so showActions can rely on pickedHelp_
  // whenever restoreButton_ exists.
  if (!model_->record().files.empty()) {
    pickedHelp_ = new Help({});
    layout->addWidget(pickedHelp_, 1, Qt::AlignVCenter);
  }
  layout->addStretch(0);
  return search;
}

// MARK: File list

QWidget* ArchiveDetailView::buildFileList() {
  lists_ = new QStackedWidget;
  // One delegate serves both views; parented to the page, because a view does not take ownership
  // of its delegate.
  auto* delegate = new FileRow(this);

  auto* tree = new FileTreeView;
  treeView_ = tree;
  prepareListView(*treeView_, delegate);
  // model_->tree() builds the FileTree on this first use and keeps it.
  treeModel_ = new ArchiveTreeModel(model_->tree(), model_->record(), this);
  treeView_->setModel(treeModel_);
  takeFocusWhileARowCanBeCurrent(*treeView_);
  // A negative row means the archive has no Amazon Photos heading; otherwise the heading row is
  // drawn by a widget with its link.
  if (const int header = treeModel_->photosHeaderRow(); header >= 0) {
    treeView_->setIndexWidget(treeModel_->index(header, 0), buildPhotosHeader());
  }

  matchesView_ = new QListView;
  prepareListView(*matchesView_, delegate);
  matchesView_->setUniformItemSizes(true);
  matchesModel_ = new FileMatchesModel(model_->record(), this);
  matchesView_->setModel(matchesModel_);
  takeFocusWhileARowCanBeCurrent(*matchesView_);

  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(treeView_), static_cast<QAbstractItemView*>(matchesView_)}) {
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArchiveDetailView::takeViewSelection);
    // The tree is added first, so it is the list the stack shows at the start.
    lists_->addWidget(view);
  }
  // The lists sit on the page's colour, indented like the header.
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(22, 0, 22, 12);
  layout->addWidget(lists_);
  return frame;
}

QWidget* ArchiveDetailView::buildPhotosHeader() {
  auto* header = new QWidget;
  auto* layout = row(header, 8);
  layout->setContentsMargins(FileRow::horizontalPadding, 0, FileRow::horizontalPadding, 0);
  QFont font = ZPFont::caption();
  font.setWeight(QFont::DemiBold);
  layout->addWidget(new BrandText("Handed to Amazon Photos, not verified", font, zpTextSecondary, TextFlow::oneLine), 0,
                    Qt::AlignVCenter);
  layout->addStretch(1);
  auto* link = new LinkButton("Open Amazon Photos", ZPFont::caption(), zpPrimary);
  connect(link, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(amazonPhotosURL); });
  layout->addWidget(link, 0, Qt::AlignVCenter);
  return header;
}

bool ArchiveDetailView::isShowingMatches() const { return lists_->currentWidget() == matchesView_; }

void ArchiveDetailView::showSearch() {
  const QString search = qtText(model_->search());
  // Setting the text only when it differs keeps the cursor in place while typing; the blocker
  // stops textChanged from sending the same text back to the model.
  if (searchField_->text() != search) {
    const QSignalBlocker blocker(searchField_);
    searchField_->setText(search);
  }
  // The flat list shows while anything at all is typed, blanks included.
  if (!model_->search().empty()) {
    // The untrimmed text decides here: a search of two blanks shows the flat list, and
    // matchingFiles, finding nothing after trimming, gives every file.
    matchesModel_->setMatches(model_->matchingFiles());
    lists_->setCurrentWidget(matchesView_);
  } else {
    lists_->setCurrentWidget(treeView_);
    // The matches are dropped once the tree shows, so the hidden list holds no stale rows.
    matchesModel_->setMatches({});
  }
  showSelection();
}

void ArchiveDetailView::showSelection() {
  // Reached through the model's echo while a selection is being written, in either direction; only
  // the buttons need bringing up to date then.
  if (showingSelection_) {
    showActions();
    return;
  }
  const std::set<std::string>& picked = model_->selection();
  QItemSelection selection;
  if (isShowingMatches()) {
    if (!picked.empty()) {
      const auto& matches = matchesModel_->matches();
      const auto& files = model_->record().files;
      for (std::size_t row = 0; row < matches.size(); ++row) {
        // Only file paths can match here; folders picked in the tree (paths ending in "/") stay in
        // the model's selection but show no row in the flat list.
        if (!picked.contains(files[matches[row]].relativePath)) continue;
        const QModelIndex index = matchesModel_->index(static_cast<int>(row));
        selection.select(index, index);
      }
    }
  } else {
    for (const std::string& path : picked) {
      const QModelIndex index = treeModel_->indexOfPath(path);
      // A picked path the tree cannot find (an invalid index) is left out of the view, not out of
      // the model.
      if (index.isValid()) selection.select(index, index);
    }
  }
  QAbstractItemView* view = isShowingMatches() ? static_cast<QAbstractItemView*>(matchesView_) : treeView_;
  {
    showingSelection_ = true;
    // ClearAndSelect replaces the view's whole selection; the flag makes takeViewSelection ignore
    // the signals this raises.
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    showingSelection_ = false;
  }
  showActions();
}

void ArchiveDetailView::takeViewSelection(const QItemSelection& selected, const QItemSelection& deselected) {
  if (showingSelection_) return;
  // Starts from the model's set, not the view's, so paths picked in the other list survive a
  // change in this one; removals come before additions.
  std::set<std::string> picked = model_->selection();
  for (const QModelIndex& index : deselected.indexes())
    picked.erase(index.data(FileListRole::path).toString().toStdString());
  for (const QModelIndex& index : selected.indexes()) {
    const QString path = index.data(FileListRole::path).toString();
    // Rows whose path role is empty are never added to the picked set.
    if (!path.isEmpty()) picked.insert(path.toStdString());
  }
  // The model's echo must not write back into the view that is changing its selection.
  showingSelection_ = true;
  model_->setSelection(std::move(picked));
  showingSelection_ = false;
  showActions();
}

void ArchiveDetailView::showActions() {
  if (restoreButton_ == nullptr) return;
  const bool picked = !model_->selection().empty();
  // Restoring needs both a pick and a complete archive; the tooltip speaks only of the pick.
  restoreButton_->setEnabled(picked && model_->record().status == ArchiveStatus::complete);
  restoreButton_->setToolTip(picked ? "See the price for getting these back"
                                    : "Pick files or folders in the list first");
  const auto reason = model_->removalUnavailableReason();
  // Removal does not depend on the pick: it is offered whenever the model gives no reason against
  // it.
  removeButton_->setEnabled(!reason);
  removeButton_->setToolTip(reason ? qtText(*reason) : QString("Move files that are safely stored to the Trash"));
  pickedHelp_->setText(
      picked ? qtText(Format::count(static_cast<std::int64_t>(model_->selection().size()), "item") + " picked")
             : QString("Pick files or folders to get them back."));
}

// MARK: Sheets

void ArchiveDetailView::getFilesBack() {
  // Also guards against calls that do not come from an enabled button.
  if (restoreButton_ == nullptr || !restoreButton_->isEnabled()) return;
  openRestoreSheet(model_->selection());
}

void ArchiveDetailView::openRestoreSheet(const std::set<std::string>& paths) {
  // Only one restore sheet at a time; restoring_ owns the model the sheet refers to until the
  // sheet closes.
  if (restoring_) return;
  restoring_ =
      std::make_unique<RestoreModel>(model_->record(), paths, app_.store(), app_.service(), app_.prices(), app_.now());
  auto* sheet = new RestoreSheet(
      *restoring_, app_.restores(), [this] { closeRestoreSheet(); }, this);
  restoreSheet_ = sheet;
  sheet->open();
}

void ArchiveDetailView::closeRestoreSheet() {
  restoring_.reset();
  // deleteLater lets the sheet finish what it is doing when it calls back; the pointer is cleared
  // at once so a new sheet can open.
  if (restoreSheet_) restoreSheet_->deleteLater();
  restoreSheet_ = nullptr;
}

void ArchiveDetailView::confirmRemoval() {
  // Only one remove sheet at a time, and only while removal is offered.
  if (removeButton_ == nullptr || !removeButton_->isEnabled() || removeSheet_) return;
  auto* sheet = new RemoveSheet(
      *model_, [this](std::optional<int> moved) { closeRemoveSheet(moved); }, this);
  removeSheet_ = sheet;
  sheet->open();
}

void ArchiveDetailView::closeRemoveSheet(std::optional<int> moved) {
  // An absent count means the sheet closed without a removal, so the badge keeps its last state.
  if (moved) {
    resultBadge_->setText(qtText("Moved " + Format::count(*moved, "file") + " to the Trash"));
    resultBadge_->show();
  }
  if (removeSheet_) removeSheet_->deleteLater();
  removeSheet_ = nullptr;
}

// MARK: Events

void ArchiveDetailView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The demo paths are used once: they are cleared before the sheet opens, so showing the page
  // again does not reopen it.
  if (!app_.demoRestorePaths()) return;
  std::set<std::string> paths = *app_.demoRestorePaths();
  app_.setDemoRestorePaths(std::nullopt);
  // Selecting first makes the picked rows show behind the sheet, as if the user had picked them.
  model_->setSelection(paths);
  openRestoreSheet(paths);
}

// Fills the page colour that the transparent lists and their viewports let through.
void ArchiveDetailView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

}  // namespace zephalt
