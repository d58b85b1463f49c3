/*
 * Builds the restores page and keeps its rows in step with the restores model. The constructor
 * stacks the header, the error note, the empty card and a rows container, then connects three
 * model signals. An error change reruns showError, a change to the pending list rebuilds the row
 * set in showRows, and a download change only asks the existing rows to refresh. `rows_` maps each
 * restore id to its row widget and is the page's only record of which rows exist; showRows
 * replaces it whole on each pass.
 */
#include "ZephaltUI/Restore/RestoresView.h"

#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Main/PageHeader.h"
#include "ZephaltUI/Restore/RestoreRow.h"
#include "ZephaltUI/Restore/RestoresModel.h"
#include "ZephaltUI/Wizard/ErrorNote.h"

namespace zephalt {

RestoresView::RestoresView(RestoresModel& restores, QWidget* parent) : SectionPage(parent), restores_(restores) {
  column()->addWidget(new PageHeader(
      "Getting files back",
      QString("Zephalt checks every 30 minutes while it's open and lets you know when files are ready.")));
  errorNote_ = new ErrorNote({});
  column()->addWidget(errorNote_);
  emptyCard_ = buildEmptyCard();
  column()->addWidget(emptyCard_);
  rowsWidget_ = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rowsWidget_);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(spacing);
  column()->addWidget(rowsWidget_);

  connect(&restores_, &RestoresModel::errorChanged, this, &RestoresView::showError);
  connect(&restores_, &RestoresModel::pendingChanged, this, &RestoresView::showRows);
  connect(&restores_, &RestoresModel::downloadingChanged, this, &RestoresView::refreshRows);
  // The signals report only later changes, so both parts are filled once here from the model's
  // current state.
  showError();
  showRows();
}

QWidget* RestoresView::buildEmptyCard() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(new SymbolView("arrow.down.circle", ZPFont::system(28, QFont::Light), zpPrimary), 0, Qt::AlignLeft);
  layout->addWidget(new BrandText("Nothing on its way back", ZPFont::heading(), zpText));
  layout->addWidget(new Help(
      "To get files back, open an archive, pick files or folders, and click Get files back. You'll see the price "
      "first."));
  return card(content, zpSurface);
}

RestoreRow* RestoresView::row(const std::string& id) const {
  const auto found = rows_.find(id);
  return found == rows_.end() ? nullptr : found->second;
}

// Walks the layout rather than `rows_`, because `rows_` is ordered by id while the layout holds
// the display order; layout items that are not rows are skipped.
std::vector<RestoreRow*> RestoresView::rows() const {
  std::vector<RestoreRow*> result;
  auto* layout = rowsWidget_->layout();
  for (int i = 0; i < layout->count(); ++i)
    if (auto* row = qobject_cast<RestoreRow*>(layout->itemAt(i)->widget())) result.push_back(row);
  return result;
}

void RestoresView::showError() {
  const auto& error = restores_.error();
  errorNote_->setText(error ? QString::fromStdString(*error) : QString());
  errorNote_->setVisible(error.has_value());
}

void RestoresView::showRows() {
  const auto& pending = restores_.pending();
  std::map<std::string, RestoreRow*> kept;
  auto* layout = static_cast<QVBoxLayout*>(rowsWidget_->layout());
  // Newest first: the reverse of the stored order. Existing rows move into place; a row whose
  // restore is gone is deleted, so its open folder dialog goes with it.
  for (auto restore = pending.rbegin(); restore != pending.rend(); ++restore) {
    // A restore id listed twice keeps the place of its newest entry, the first one met in reverse.
    if (kept.contains(restore->id)) continue;
    RestoreRow* row = this->row(restore->id);
    if (row == nullptr) {
      row = new RestoreRow(restore->id, restores_);
    } else {
      // Taking the row out of `rows_` marks it as kept. Whatever is left in `rows_` after the loop
      // belongs to restores that are no longer pending and is deleted below.
      rows_.erase(restore->id);
      row->refresh();
    }
    layout->removeWidget(row);
    // `kept.size()` counts the rows placed so far, so each row lands just below the previous one.
    // For pending [a, b, c], c goes to 0, b to 1 and a to 2.
    layout->insertWidget(static_cast<int>(kept.size()), row);
    kept.emplace(restore->id, row);
  }
  for (const auto& [id, row] : rows_) delete row;
  rows_ = std::move(kept);
  emptyCard_->setVisible(pending.empty());
  rowsWidget_->setVisible(!pending.empty());
}

// Changes neither which rows exist nor their order; each row only updates its own state.
void RestoresView::refreshRows() {
  for (const auto& [id, row] : rows_) row->refresh();
}

}  // namespace zephalt
