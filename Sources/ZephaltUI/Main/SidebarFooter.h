#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltUI/Store/QueuedUpload.h"

namespace zephalt {

class BrandProgressBar;
class BrandText;
class UploadQueue;

/// The first item of `items` in queue order that is uploading; null when none is.
const QueuedUpload* firstUploading(const std::vector<QueuedUpload>& items);
/// The footer's first line: "Uploading "<name>"".
std::string footerNameLine(const std::string& name);
/// The footer's last line for a queue of `itemCount` items: "<itemCount − 1> more in line" in plain
/// digits, counting items in every state; absent for fewer than two items.
std::optional<std::string> footerMoreLine(std::size_t itemCount);

/// The compact progress of the running upload at the foot of the main window's sidebar: the name
/// line (one line, cut off at the end), a progress bar, and how many more items are in the queue.
/// Hidden, taking no room, while no item uploads. Follows the queue's changes; the queue must
/// outlive it. Used only by the main window. GUI thread only.
class SidebarFooter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spacing = 6;
  static constexpr int inset = 12;

  explicit SidebarFooter(UploadQueue& queue, QWidget* parent = nullptr);

  BrandText* nameLine() const { return name_; }
  BrandProgressBar* progressBar() const { return bar_; }
  BrandText* moreLine() const { return more_; }

 private:
  void update();

  UploadQueue& queue_;
  BrandText* name_;
  BrandProgressBar* bar_;
  BrandText* more_;
};

}  // namespace zephalt
