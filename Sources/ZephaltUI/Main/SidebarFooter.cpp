/*
 * Shows the progress of the queue's first uploading item: free helpers pick that item and build
 * its name line and the count of the rest, and SidebarFooter stacks a name line, a progress bar
 * and a "more" line, refreshing all three from the queue through update whenever its items or
 * running state change.
 */
#include "ZephaltUI/Main/SidebarFooter.h"

#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandProgressBar.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Upload/UploadQueue.h"

namespace zephalt {

const QueuedUpload* firstUploading(const std::vector<QueuedUpload>& items) {
  for (const QueuedUpload& item : items) {
    if (item.state.kind() == QueuedUpload::State::Case::uploading) return &item;
  }
  return nullptr;
}

std::string footerNameLine(const std::string& name) { return "Uploading \"" + name + "\""; }

std::optional<std::string> footerMoreLine(std::size_t itemCount) {
  if (itemCount < 2) return std::nullopt;
  // Counts every other item whatever its state, so three items give "2 more in line".
  return std::to_string(itemCount - 1) + " more in line";
}

SidebarFooter::SidebarFooter(UploadQueue& queue, QWidget* parent) : QWidget(parent), queue_(queue) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(inset, inset, inset, inset);
  layout->setSpacing(spacing);
  name_ = new BrandText(QString(), ZPFont::caption(), zpText, TextFlow::oneLine);
  bar_ = new BrandProgressBar;
  more_ = new BrandText(QString(), ZPFont::caption(), zpTextSecondary, TextFlow::oneLine);
  layout->addWidget(name_);
  layout->addWidget(bar_);
  layout->addWidget(more_);
  connect(&queue_, &UploadQueue::itemsChanged, this, &SidebarFooter::update);
  connect(&queue_, &UploadQueue::runningChanged, this, &SidebarFooter::update);
  // Runs once now so the footer matches the queue before any change signal arrives.
  update();
}

void SidebarFooter::update() {
  const QueuedUpload* uploading = firstUploading(queue_.items());
  // Hidden takes no room in the sidebar. Never shown on its own: without a parent it would open
  // as a window.
  if (uploading == nullptr || parentWidget() != nullptr) setHidden(uploading == nullptr);
  if (uploading == nullptr) return;
  name_->setText(QString::fromStdString(footerNameLine(uploading->name)));
  // Only the first uploading item drives the bar; any later uploading items show up only in the
  // more line's count.
  bar_->setValue(uploading->progress);
  const std::optional<std::string> more = footerMoreLine(queue_.items().size());
  more_->setVisible(more.has_value());
  if (more) more_->setText(QString::fromStdString(*more));
}

}  // namespace zephalt
