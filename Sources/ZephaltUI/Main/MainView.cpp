#include "ZephaltUI/Main/MainView.h"

#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "ZephaltUI/Analyze/AnalyzeModel.h"
#include "ZephaltUI/Analyze/AnalyzeView.h"
#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Symbols.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Costs/CostsModel.h"
#include "ZephaltUI/Costs/CostsView.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/FindSpace/FindSpaceView.h"
#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"  // FindSpaceView.h needs it complete
#include "ZephaltUI/Main/AppPagesHost.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"  // ArchiveListView.h needs it complete
#include "ZephaltUI/Main/ArchiveListView.h"
#include "ZephaltUI/Main/SidebarFooter.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Restore/RestoresView.h"
#include "ZephaltUI/Settings/DeleteSheet.h"  // SettingsView.h needs it complete
#include "ZephaltUI/Settings/SettingsView.h"
#include "ZephaltUI/Wizard/WizardView.h"

namespace zephalt {

namespace {

constexpr int symbolRole = Qt::UserRole + 1;

/// A sidebar row in the brand's colours, resolved at paint time: the section's symbol and title,
/// the chosen row on a rounded zpPrimarySoft plate with its symbol in zpPrimary. While the list
/// shows keyboard focus (FocusRing), the current row's plate is edged with the focus ring's line.
class SidebarRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static constexpr int rowHeight = 32;
  static constexpr int sideInset = 8;
  static constexpr qreal plateRadius = 6;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, rowHeight}; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool chosen = option.state.testFlag(QStyle::State_Selected);
    const QRectF plate = QRectF(option.rect).adjusted(sideInset, 1, -sideInset, -1);
    if (chosen) painter->fillPath(roundedRect(plate, plateRadius), zpPrimarySoft.current());
    if (option.state.testFlag(QStyle::State_HasFocus) && FocusRing::isShown(option.widget)) {
      // Rows touch each other: the ring runs along the inside of the plate's edge.
      const qreal half = FocusRing::lineWidth / 2;
      painter->setPen(QPen(zpPrimary.current(), FocusRing::lineWidth));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(roundedRect(plate.adjusted(half, half, -half, -half), plateRadius - half));
    }
    const QFont font = ZPFont::body();
    const qreal symbolSize = ZPFont::designSize(font);
    const qreal box = symbolBoxSize(symbolSize);
    const QPointF centre(plate.left() + 8 + box / 2, plate.center().y());
    paintSymbol(*painter, centre, symbolSize, index.data(symbolRole).toString(),
                (chosen ? zpPrimary : zpTextSecondary).current());
    painter->setFont(font);
    painter->setPen(zpText.current());
    const QRectF textRect(centre.x() + box / 2 + 8, plate.top(), plate.right() - centre.x() - box / 2 - 16,
                          plate.height());
    const QString title = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            static_cast<int>(textRect.width()));
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading, title);
    painter->restore();
  }
};

/// The sidebar column's ground: zpSurface with a zpBorder line along its trailing edge.
class SidebarColumn : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), zpSurface.current());
    painter.fillRect(QRect(width() - 1, 0, 1, height()), zpBorder.current());
  }
};

/// A timer owned by `page` that calls `update` on the next turn of the event loop after it is
/// started, once however often it was started meanwhile: a page follows a burst of changes with
/// one update, and never after it is gone.
QTimer* pageUpdate(QWidget* page, std::function<void()> update) {
  auto* timer = new QTimer(page);
  timer->setSingleShot(true);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, page, std::move(update));
  return timer;
}

/// Deletes a widget from the event loop: a callback of it may still be on the stack.
void retire(QWidget* widget) {
  if (widget == nullptr) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace

MainView::MainView(AppModel& app, QWidget* parent)
    : QWidget(parent), app_(app), pagesHost_(new AppPagesHost(app, this)), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  setMinimumSize(minimumContentWidth, minimumContentHeight);
  setAutoFillBackground(false);
  connect(&app_, &AppModel::wizardChanged, this, &MainView::showContent);
  connect(&app_, &AppModel::sectionChanged, this, &MainView::showSection);
  connect(&app_, &AppModel::analyzingChanged, this, &MainView::showAnalysis);
  showContent();
  showAnalysis();
}

MainView::~MainView() {
  if (sheet_) sheet_->dismissQuietly();
  delete sheet_;
}

WizardView* MainView::wizardView() const { return wizardView_; }
QSplitter* MainView::splitView() const { return split_; }
QListWidget* MainView::sidebar() const { return sidebar_; }
SidebarFooter* MainView::footer() const { return footer_; }
QWidget* MainView::page() const { return page_; }
AnalyzeView* MainView::analysisSheet() const { return sheet_; }

void MainView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (sheet_ && !sheet_->isVisible()) sheet_->open();
}

void MainView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

// MARK: Wizard or split view

void MainView::showContent() {
  retire(content_);
  wizardView_ = nullptr;
  split_ = nullptr;
  if (WizardModel* wizard = app_.wizard()) {
    wizardView_ = new WizardView(*wizard, [this] { app_.wizardFinished(); });
    content_ = wizardView_;
  } else {
    content_ = makeSplitView();
  }
  layout_->addWidget(content_);
  // The sheet is never shown over the wizard.
  showAnalysis();
}

QWidget* MainView::makeSplitView() {
  split_ = new QSplitter(Qt::Horizontal);
  split_->setChildrenCollapsible(false);
  split_->setHandleWidth(1);
  split_->addWidget(makeSidebar());
  pageHolder_ = new QWidget;
  auto* pageLayout = new QVBoxLayout(pageHolder_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  split_->addWidget(pageHolder_);
  split_->setStretchFactor(0, 0);
  split_->setStretchFactor(1, 1);
  split_->setSizes({sidebarIdealWidth, minimumContentWidth - sidebarIdealWidth});
  showSection();
  return split_;
}

QWidget* MainView::makeSidebar() {
  auto* column = new SidebarColumn;
  column->setMinimumWidth(sidebarMinimumWidth);
  column->setMaximumWidth(sidebarMaximumWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(0);

  sidebar_ = new QListWidget;
  sidebar_->setFrameShape(QFrame::NoFrame);
  sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
  sidebar_->setItemDelegate(new SidebarRowDelegate(sidebar_));
  sidebar_->setAutoFillBackground(false);
  sidebar_->viewport()->setAutoFillBackground(false);
  // Like a platform list: Tab and a click give it the focus, Up and Down move between the
  // sections, and the current row shows keyboard focus.
  sidebar_->setFocusPolicy(Qt::StrongFocus);
  connect(FocusRing::follow(sidebar_), &FocusRing::shownChanged, sidebar_->viewport(), qOverload<>(&QWidget::update));
  sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (AppModel::Section section : AppModel::allSections) {
    auto* item = new QListWidgetItem(QString::fromUtf8(AppModel::sectionTitle(section)));
    item->setData(Qt::UserRole, QString::fromUtf8(AppModel::sectionID(section)));
    item->setData(symbolRole, QString::fromUtf8(AppModel::sectionSymbol(section)));
    sidebar_->addItem(item);
  }
  connect(sidebar_, &QListWidget::itemSelectionChanged, this, &MainView::selectionChanged);
  layout->addWidget(sidebar_, 1);

  footer_ = new SidebarFooter(app_.queue(), column);
  layout->addWidget(footer_);
  return column;
}

void MainView::selectionChanged() {
  const QList<QListWidgetItem*> selected = sidebar_->selectedItems();
  if (selected.isEmpty()) {
    // A click in the empty area clears the selection: the current section stays chosen.
    showSection();
    return;
  }
  const std::optional<AppModel::Section> section =
      AppModel::sectionFromID(selected.front()->data(Qt::UserRole).toString().toStdString());
  if (section) app_.setSection(*section);
}

void MainView::showSection() {
  if (!split_) return;
  const int row = static_cast<int>(app_.section());
  if (sidebar_->currentRow() != row || !sidebar_->item(row)->isSelected()) {
    const QSignalBlocker blocker(sidebar_);
    sidebar_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
  if (page_ && page_->property("section").toInt() == row) return;
  retire(page_);
  page_ = makePage(app_.section());
  page_->setProperty("section", row);
  pageHolder_->layout()->addWidget(page_);
}

QWidget* MainView::makePage(AppModel::Section section) {
  switch (section) {
    case AppModel::Section::archives:
      return new ArchiveListView(*pagesHost_);
    case AppModel::Section::findSpace:
      return new FindSpaceView(app_.findSpaceModel());  // the model is made on the first visit, then kept
    case AppModel::Section::restores:
      return new RestoresView(app_.restores());
    case AppModel::Section::costs: {
      std::unique_ptr<CostsModel> model = app_.costsModel();
      auto* page = new CostsView(*model);
      model.release()->setParent(page);  // a new model per visit and per change, gone with its page
      // The figures follow what they are worked out from while the page is shown: the archives
      // (an upload finished, an archive deleted), the restores and the download ledger.
      QTimer* update = pageUpdate(page, [this, page] {
        const auto* previous = page->findChild<CostsModel*>(QString(), Qt::FindDirectChildrenOnly);
        std::unique_ptr<CostsModel> model = app_.costsModel();
        page->showFigures(*model);
        model.release()->setParent(page);
        delete previous;
      });
      const auto start = qOverload<>(&QTimer::start);
      connect(&app_, &AppModel::archivesChanged, update, start);
      connect(&app_.restores(), &RestoresModel::pendingChanged, update, start);
      connect(&app_.restores(), &RestoresModel::ledgerChanged, update, start);
      return page;
    }
    case AppModel::Section::settings: {
      auto* page = new SettingsView(app_.settingsModel(), app_);
      // A finished upload or a deletion changes which archives have a "Delete…" row.
      connect(&app_, &AppModel::archivesChanged, pageUpdate(page, [page] { page->reload(); }),
              qOverload<>(&QTimer::start));
      return page;
    }
  }
  return nullptr;  // not reached: every section has its page
}

// MARK: The analysis sheet

void MainView::showAnalysis() {
  AnalyzeModel* model = app_.wizard() == nullptr ? app_.analyzing() : nullptr;
  if (sheet_ && sheetModel_ == model && model != nullptr) return;
  if (sheet_) {
    sheet_->dismissQuietly();
    sheet_->deleteLater();
    sheet_ = nullptr;
  }
  sheetModel_ = model;
  if (model == nullptr) return;
  sheet_ = new AnalyzeView(
      *model, app_.analyzingPosition(), [this](QueuedUpload upload) { app_.startUpload(std::move(upload)); },
      [this] { app_.cancelAnalysis(); }, this);
  // The sheet has no action of its own when it is closed any other way.
  sheet_->setOnDismiss([this] { app_.clearAnalyzing(); });
  // A sheet belongs over its window: before the window shows, it waits for it (see showEvent).
  if (isVisible()) sheet_->open();
}

}  // namespace zephalt
