/*
 * Builds the archives home page as a stack of two pages: the list page and, while an archive is
 * open, one detail page. The constructor lays out the list's column (header, drop zone, banner
 * area, "Uploading", "Stored") and then follows the host's and the queue's signals, each of which
 * re-runs only the `show…` steps its change affects. `showPage` picks the list or a detail page
 * from `open_` and the host's archives, and `showList` is where a pending demo archive id gets
 * used. The header and the drop zone are swapped only when their mode changes, upload rows are
 * reused by archive id, and the banners and the stored list are rebuilt whole.
 */
#include "ZephaltUI/Main/ArchiveListView.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ZephaltUI/Analyze/DropZone.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/QtText.h"
#include "ZephaltUI/Brand/SectionTitle.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"
#include "ZephaltUI/Main/ArchiveRow.h"
#include "ZephaltUI/Main/Banner.h"
#include "ZephaltUI/Main/PageHeader.h"
#include "ZephaltUI/Main/SectionPage.h"
#include "ZephaltUI/Main/SectionPagesHost.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Upload/UploadRowView.h"

namespace zephalt {

namespace {

/// Deletes every widget of `layout`.
void deleteAllItems(QLayout* layout) {
  // `takeAt(0)` returns null once the layout is empty, which ends the loop; items without a widget
  // (spacers) give a null `widget()`, which `delete` ignores.
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

}  // namespace

ArchiveListView::ArchiveListView(SectionPagesHost& app, QWidget* parent) : QWidget(parent), app_(app) {
  stack_ = new QStackedWidget;
  stack(this, 0)->addWidget(stack_);
  list_ = new SectionPage;
  stack_->addWidget(list_);

  // `showHeader` inserts at index 0 only while `header_` is null, and `showDropZone` then inserts
  // at index 1, so these two calls must come before any other part is added to the column.
  header_ = nullptr;
  showHeader();
  showDropZone();
  bannerArea_ = new QWidget;
  stack(bannerArea_, SectionPage::spacing);
  list_->column()->addWidget(bannerArea_);

  uploadSection_ = new QWidget;
  auto* uploads = stack(uploadSection_, SectionPage::spacing);
  // The 4 extra points above each section title set it a little apart from the part above it.
  uploads->setContentsMargins(0, 4, 0, 0);
  uploads->addWidget(new SectionTitle("Uploading"));
  auto* rows = new QWidget;
  uploadRowsLayout_ = stack(rows, SectionPage::spacing);
  uploads->addWidget(rows);
  list_->column()->addWidget(uploadSection_);

  storedSection_ = new QWidget;
  auto* stored = stack(storedSection_, SectionPage::spacing);
  stored->setContentsMargins(0, 4, 0, 0);
  stored->addWidget(new SectionTitle("Stored"));
  list_->column()->addWidget(storedSection_);

  // A changed archive list can add or drop the header's subtitle, change how compact the zone is,
  // change the stored rows, and remove or change the open archive's record, so all four steps run.
  connect(&app_, &SectionPagesHost::archivesChanged, this, [this] {
    showHeader();
    showDropZone();
    showArchives();
    showPage();
  });
  connect(&app_, &SectionPagesHost::dropMessageChanged, this, &ArchiveListView::showBanners);
  connect(&app_, &SectionPagesHost::demoOpenArchiveIDChanged, this, &ArchiveListView::showPage);
  UploadQueue& queue = app_.queue();
  // Queued uploads change how compact the drop zone is as well as the upload rows.
  connect(&queue, &UploadQueue::itemsChanged, this, [this] {
    showDropZone();
    showUploads();
  });
  connect(&queue, &UploadQueue::warningChanged, this, &ArchiveListView::showBanners);
  connect(&queue, &UploadQueue::reminderChanged, this, &ArchiveListView::showBanners);

  // The header and the drop zone are already placed above; this fills the remaining parts for the
  // current state.
  showBanners();
  showUploads();
  showArchives();
  showPage();
}

ArchiveListView::~ArchiveListView() = default;

void ArchiveListView::openArchive(const std::string& id) {
  open_ = id;
  showPage();
}

// MARK: Choosing the page

void ArchiveListView::showPage() {
  const auto& archives = app_.archives();
  // This takes the first archive whose id matches. Without an open id it is `end()`, so the list
  // shows.
  const auto found =
      open_ ? std::find_if(archives.begin(), archives.end(), [&](const auto& archive) { return archive->id == *open_; })
            : archives.end();
  if (found == archives.end()) {
    showList();
    return;
  }
  const ArchiveRecord* record = found->get();
  // A fresh detail page when another archive opens or a refresh changed the open one's record
  // (a record the refresh kept is the same shared one).
  if (detail_ && (detailRecord_ == *found || detail_->model().record() == *record)) {
    // Storing the newer pointer means the next refresh that keeps this record matches by identity,
    // without comparing the records again.
    detailRecord_ = *found;
    stack_->setCurrentWidget(detail_);
    return;
  }
  // The old page is only scheduled for deletion, since the change that leads here may come from an
  // event inside it. `detail_` is reassigned below.
  if (detail_) {
    stack_->removeWidget(detail_);
    detail_->deleteLater();
  }
  detailRecord_ = *found;
  // Each detail page gets its own model, built from the record, the host's prices and the clock
  // read at this moment.
  auto model = std::make_unique<ArchiveDetailModel>(*record, app_.prices(), app_.now());
  detail_ = new ArchiveDetailView(app_, std::move(model), [this] {
    open_.reset();
    // The back button's click is still on its way out of the detail page: switch after it.
    QTimer::singleShot(0, this, &ArchiveListView::showPage);
  });
  stack_->addWidget(detail_);
  stack_->setCurrentWidget(detail_);
}

// Dropping `detailRecord_` makes the next opening build a fresh model even if the record is
// unchanged.
void ArchiveListView::showList() {
  if (detail_) {
    stack_->removeWidget(detail_);
    detail_->deleteLater();
    detail_ = nullptr;
    detailRecord_.reset();
  }
  stack_->setCurrentWidget(list_);
  if (const auto demo = app_.demoOpenArchiveID()) {
    const std::string id = *demo;
    // The host's demo id is cleared before opening. If the id matches no archive, `openArchive`
    // comes back through `showPage` to here, finds no demo id, and stops.
    app_.setDemoOpenArchiveID(std::nullopt);
    openArchive(id);
  }
}

// MARK: The list's parts

void ArchiveListView::showHeader() {
  const bool withSubtitle = !app_.archives().empty();
  // The current header is taken to have its subtitle when it holds more than one child widget. It
  // is rebuilt only when that differs from what the archive list now needs.
  if (header_ && (header_->findChildren<QWidget*>().size() > 1) == withSubtitle) return;
  auto* header = new PageHeader("Archives",
                                withSubtitle ? std::optional<QString>("Everything here is searchable on this computer, "
                                                                      "for free, even offline.")
                                             : std::nullopt);
  if (header_) {
    // `replaceWidget` hands back the layout item that held the old header; that item and the old
    // header are both deleted at once.
    delete list_->column()->replaceWidget(header_, header);
    delete header_;
  } else {
    list_->column()->insertWidget(0, header);
  }
  header_ = header;
}

void ArchiveListView::showDropZone() {
  // Example: no archives and one queued upload give a compact zone; no archives and an empty queue
  // give the full zone.
  const bool compact = !app_.archives().empty() || !app_.queue().items().empty();
  if (dropZone_ && dropZone_->isCompact() == compact) return;
  auto* zone =
      new DropZone(compact, [this](const std::vector<std::filesystem::path>& folders) { app_.analyze(folders); });
  if (dropZone_) {
    // The first folder queued makes the zone compact while the focus is still on the link that
    // opened the analysis (or comes back to it when the sheet closes): the new zone's link takes it.
    QWidget* focused = window()->focusWidget();
    delete list_->column()->replaceWidget(dropZone_, zone);
    if (focused != nullptr && dropZone_->isAncestorOf(focused)) {
      zone->show();
      FocusRing::passFocus(focused, zone->findChild<LinkButton*>());
    }
    dropZone_->hide();  // it would show at its old place until it is deleted
    dropZone_->deleteLater();
  } else {
    // Index 1 puts the zone directly under the header, which is always at index 0.
    list_->column()->insertWidget(1, zone);
  }
  dropZone_ = zone;
}

void ArchiveListView::showBanners() {
  // Every call rebuilds all the banners, in this order: drop message, queue warning, queue
  // reminder.
  deleteAllItems(bannerArea_->layout());
  UploadQueue& queue = app_.queue();
  if (const auto& message = app_.dropMessage())
    bannerArea_->layout()->addWidget(
        new Banner(qtText(*message), "exclamationmark.triangle", zpWarning, [this] { app_.dismissDropMessage(); }));
  if (const auto& warning = queue.warning())
    bannerArea_->layout()->addWidget(
        new Banner(qtText(*warning), "exclamationmark.triangle", zpWarning, [&queue] { queue.dismissWarning(); }));
  if (const auto& reminder = queue.reminder())
    bannerArea_->layout()->addWidget(
        new Banner(qtText(*reminder), "photo.on.rectangle", zpPrimary, [&queue] { queue.dismissReminder(); }));
  // Without any banner the area is hidden, so it adds no spacing to the column.
  bannerArea_->setVisible(bannerArea_->layout()->count() > 0);
}

void ArchiveListView::showUploads() {
  const auto& items = app_.queue().items();
  std::map<std::string, UploadRowView*> kept;
  // The loop walks the queue in order and keeps one row per archive id; a later item with an id
  // already seen is skipped. Example: rows for A and B with queue [B, C, B] give B reused at
  // position 0, C newly built at 1, and A deleted.
  for (const QueuedUpload& item : items) {
    if (kept.contains(item.archiveID)) continue;
    UploadRowView* row = nullptr;
    if (const auto found = uploadRows_.find(item.archiveID); found != uploadRows_.end()) {
      row = found->second;
      uploadRows_.erase(found);
      // A reused row is taken out of the layout and put back at the next position, so the order of
      // rows follows the queue. The row is not given the new item here.
      uploadRowsLayout_->removeWidget(row);
    } else {
      row = new UploadRowView(item, app_.queue());
    }
    uploadRowsLayout_->insertWidget(static_cast<int>(kept.size()), row);
    kept.emplace(item.archiveID, row);
  }
  // A row whose upload left the queue may be inside its own button's click: delete it later.
  for (const auto& [id, row] : uploadRows_) {
    uploadRowsLayout_->removeWidget(row);
    row->hide();
    row->deleteLater();
  }
  uploadRows_ = std::move(kept);
  uploadSection_->setVisible(!items.empty());
}

// The stored list is replaced whole; the old card is hidden at once and deleted later.
void ArchiveListView::showArchives() {
  if (storedList_) {
    storedList_->hide();
    storedList_->deleteLater();
    storedList_ = nullptr;
  }
  const auto& archives = app_.archives();
  storedSection_->setVisible(!archives.empty());
  if (archives.empty()) return;
  storedList_ = new ListCard;
  for (const auto& record : archives) {
    auto* row = new ArchiveRow(*record);
    // The click handler captures the id by value, so a row never refers back to the record it was
    // built from.
    connect(row, &QAbstractButton::clicked, this, [this, id = record->id] { openArchive(id); });
    storedList_->addRow(row);
  }
  storedSection_->layout()->addWidget(storedList_);
}

std::vector<Banner*> ArchiveListView::banners() const {
  std::vector<Banner*> result;
  // `qobject_cast` passes over any layout item that is not a `Banner`; the result keeps the
  // layout's order.
  for (int i = 0; i < bannerArea_->layout()->count(); ++i)
    if (auto* banner = qobject_cast<Banner*>(bannerArea_->layout()->itemAt(i)->widget())) result.push_back(banner);
  return result;
}

std::vector<UploadRowView*> ArchiveListView::uploadRows() const {
  std::vector<UploadRowView*> result;
  for (int i = 0; i < uploadRowsLayout_->count(); ++i)
    if (auto* row = qobject_cast<UploadRowView*>(uploadRowsLayout_->itemAt(i)->widget())) result.push_back(row);
  return result;
}

std::vector<ArchiveRow*> ArchiveListView::archiveRows() const {
  std::vector<ArchiveRow*> result;
  if (storedList_)
    for (ArchiveRow* row : storedList_->findChildren<ArchiveRow*>(Qt::FindDirectChildrenOnly)) result.push_back(row);
  return result;
}

}  // namespace zephalt
