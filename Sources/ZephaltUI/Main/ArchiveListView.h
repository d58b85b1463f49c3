#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace zephalt {

class ArchiveDetailView;
class ArchiveRow;
struct ArchiveRecord;
class Banner;
class DropZone;
class ListCard;
class PageHeader;
class SectionPage;
class SectionPagesHost;
class UploadRowView;

/// The archives section of the main window and the application's home page: in the section-page
/// frame, the header ("Archives", with its subtitle only when there are archives), the drop zone
/// (compact when there are archives or uploads) handing folders to the host's `analyze`, the
/// banners (drop message, queue warning, queue reminder, each dismissible on its own), the
/// "Uploading" section (one `UploadRowView` per queued upload, kept by archive id, so progress
/// updates one row in place) and the "Stored" list (one `ArchiveRow` per archive, newest first).
///
/// Its one state is the open archive's id. While it names an archive of the host's list (the first
/// with that id) the page shows that archive's `ArchiveDetailView` instead of the list, over a
/// fresh `ArchiveDetailModel` made when the archive opens or when a refresh changes its record;
/// the detail's back button empties the state. When the archive leaves the list, the list shows
/// again and the id is kept. Each time the list shows while the host holds a demo archive id, the
/// page takes it (setting it back to absent) and opens that archive.
///
/// Follows the host's and the queue's signals. The host must outlive the page. GUI thread only.
class ArchiveListView : public QWidget {
  Q_OBJECT
 public:
  explicit ArchiveListView(SectionPagesHost& app, QWidget* parent = nullptr);
  ~ArchiveListView() override;

  /// The open archive's id, if any.
  const std::optional<std::string>& openArchiveID() const { return open_; }
  /// Opens the archive with `id` (what a row's click does).
  void openArchive(const std::string& id);

  /// For tests: the detail page while it shows (else null), and the list's parts.
  ArchiveDetailView* detail() const { return detail_; }
  SectionPage* list() const { return list_; }
  DropZone* dropZone() const { return dropZone_; }
  PageHeader* header() const { return header_; }
  std::vector<Banner*> banners() const;
  std::vector<UploadRowView*> uploadRows() const;
  std::vector<ArchiveRow*> archiveRows() const;
  /// The "Stored" list card, or null without archives.
  ListCard* storedList() const { return storedList_; }

 private:
  void showPage();
  void showList();
  void showHeader();
  void showDropZone();
  void showBanners();
  void showUploads();
  void showArchives();

  SectionPagesHost& app_;
  std::optional<std::string> open_;
  QStackedWidget* stack_ = nullptr;
  SectionPage* list_ = nullptr;
  QPointer<ArchiveDetailView> detail_;
  /// The shared record the detail page was made from, or the last refresh found equal to it.
  std::shared_ptr<const ArchiveRecord> detailRecord_;

  PageHeader* header_ = nullptr;
  DropZone* dropZone_ = nullptr;
  QWidget* bannerArea_ = nullptr;
  QWidget* uploadSection_ = nullptr;
  QVBoxLayout* uploadRowsLayout_ = nullptr;
  std::map<std::string, UploadRowView*> uploadRows_;
  QWidget* storedSection_ = nullptr;
  ListCard* storedList_ = nullptr;
};

}  // namespace zephalt
