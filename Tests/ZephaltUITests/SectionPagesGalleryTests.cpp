// Screenshots of the section pages in their states, in both appearances, under
// build/test/gallery: the archive list, the archive detail with its removal sheets, the restores
// page and the costs page.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "EventLoop.h"
#include "GalleryShots.h"
#include "Gate.h"
#include "SectionPagesTesting.h"
#include "Support/ScanFixtures.h"
#include "TestHome.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Costs/CostsModel.h"
#include "ZephaltUI/Costs/CostsView.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"
#include "ZephaltUI/Main/ArchiveListView.h"
#include "ZephaltUI/Main/MainView.h"
#include "ZephaltUI/Main/RemoveSheet.h"
#include "ZephaltUI/Restore/RestoresView.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::catalogFile;
using test::fileStamp;
using test::utc;
using State = QueuedUpload::State;

constexpr QSize pageSize(960, 760);

void shoot(QWidget& page, const QString& name) {
  page.resize(pageSize);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QCoreApplication::processEvents();
  test::saveGalleryShots(page, name);
}

/// An archive "Holiday 2019" of real files in `root`, with a deeper tree and a long source path.
ArchiveRecord galleryHoliday(const fs::path& root, ArchiveStatus status = ArchiveStatus::complete) {
  std::vector<CatalogFile> files;
  const char* paths[] = {"Beach/IMG_0001.jpg",
                         "Beach/IMG_0002.jpg",
                         "Beach/Videos/sunset.mov",
                         "Mountains/IMG_0101.jpg",
                         "Mountains/IMG_0102.jpg",
                         "Itinerary.pdf",
                         "Receipts/a very long file name that will not fit in the row of the list at all.pdf"};
  std::int64_t size = 1'234'567;
  for (const char* path : paths) {
    // Sparse files of the catalog's sizes, so the archive is removable without filling the disk.
    test::writeTextFile(root / path, "");
    fs::resize_file(root / path, static_cast<std::uintmax_t>(size));
    test::setModified(root / path, fileStamp);
    files.push_back(catalogFile(path, size, fileStamp));
    size = size * 2 + 17;
  }
  ArchiveRecord record = test::archiveOf(std::move(files), root.string());
  record.id = "20240301-holiday";
  record.name = "Holiday 2019";
  record.status = status;
  record.createdAt = utc(2024, 3, 1);
  for (auto& object : record.objects) object.uploadedAt = utc(2024, 3, 1);
  return record;
}

QueuedUpload galleryUpload(const test::StubHost& host, const std::string& name, State state, double progress = 0) {
  const fs::path root = host.folder / "folders" / name;
  fs::create_directories(root);
  QueuedUpload item{.archiveID = "id-" + name, .name = name, .rootPath = root.string(), .createdAt = utc(2024, 3, 16)};
  for (int i = 0; i < 3; ++i)
    item.files.push_back(
        test::writeScannedFile(root, "file" + std::to_string(i), std::string(1500, 'x'), utc(2024, 1, 1)));
  item.plan = planArchive(item.files, PlanMode::smartBundling, 1'073'741'824, 1'073'741'824, 65'535);
  item.state = std::move(state);
  item.progress = progress;
  return item;
}

// MARK: Archive list

TEST(SectionPagesGallery, ArchiveList) {
  {
    test::StubHost host;
    ArchiveListView view(host);
    shoot(view, "archive-list-empty");
  }
  {
    test::StubHost host;
    host.localStore->setUploadQueue(
        {galleryUpload(host, "Scans", State::paused(), 0.4), galleryUpload(host, "Thesis", State::waiting())});
    host.reopenModels();
    ArchiveListView view(host);
    shoot(view, "archive-list-uploads");
  }
  {
    test::StubHost host;
    host.localStore->setUploadQueue(
        {galleryUpload(host, "Scans", State::failed("The upload of \"Scans\" stopped. Try again later."), 0.2)});
    host.reopenModels();
    ArchiveRecord photos = test::archiveOf({});
    photos.id = "photos";
    photos.name = "iPhone export";
    photos.createdAt = utc(2024, 2, 10);
    photos.amazonPhotos.assign(3, AmazonPhotosFile{"p.jpg", 2'000'000, {}, "x/p.jpg"});
    ArchiveRecord mixed = galleryHoliday(host.folder / "Holiday");
    mixed.amazonPhotos.assign(12, AmazonPhotosFile{"p.jpg", 2'000'000, {}, "x/p.jpg"});
    ArchiveRecord uploading = galleryHoliday(host.folder / "Work", ArchiveStatus::uploading);
    uploading.id = "work";
    uploading.name = "Work 2015-2020";
    host.setArchives({mixed, photos, uploading});
    host.setDropMessage(
        "\"Scans\" is already uploading. Wait for it to finish, then drag it in again to add new or "
        "changed files.");
    ArchiveListView view(host);
    shoot(view, "archive-list-full");
    test::saveFocusShots(view, "archive-list-focus");
  }
}

// MARK: Archive detail

struct DetailShot {
  test::StubHost host;
  std::unique_ptr<ArchiveDetailView> view;

  /// The page over `record`, moving files with `trash` (the desktop's Trash when not given) and
  /// checking them with `check` (the files on disk when not given).
  ArchiveDetailView& open(ArchiveRecord record, ArchiveDetailModel::Trash trash = {},
                          ArchiveDetailModel::MakeCheck check = {}) {
    view = std::make_unique<ArchiveDetailView>(
        host,
        std::make_unique<ArchiveDetailModel>(std::move(record), PriceTable::usEast1(), host.clock, std::move(trash),
                                             std::move(check)),
        [] {});
    view->resize(pageSize);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return *view;
  }
};

TEST(SectionPagesGallery, ArchiveDetail) {
  {
    DetailShot shot;
    auto& view = shot.open(galleryHoliday(shot.host.folder / "Holiday"));
    view.treeView()->expandAll();
    view.model().setSelection({"Beach/", "Itinerary.pdf"});
    shoot(view, "archive-detail-tree");
  }
  {
    DetailShot shot;
    auto& view = shot.open(galleryHoliday(shot.host.folder / "Holiday"));
    QTest::keyClicks(view.searchField(), "img");
    view.model().setSelection({"Beach/IMG_0002.jpg"});
    shoot(view, "archive-detail-search");
  }
  {
    DetailShot shot;
    ArchiveRecord photos = test::archiveOf({});
    photos.name = "iPhone export";
    photos.createdAt = utc(2024, 2, 10);
    photos.sourcePath = "/home/sam/Pictures/iPhone export";
    for (int i = 0; i < 30; ++i)
      photos.amazonPhotos.push_back(
          AmazonPhotosFile{"DCIM/IMG_" + std::to_string(4000 + i) + ".HEIC", 2'400'000, {}, "x"});
    shoot(shot.open(photos), "archive-detail-photos");
  }
  {
    DetailShot shot;
    shoot(shot.open(galleryHoliday(shot.host.folder / "Holiday", ArchiveStatus::uploading)),
          "archive-detail-uploading");
  }
  {
    DetailShot shot;
    ArchiveRecord record = galleryHoliday(shot.host.folder / "Holiday");
    record.sourceKind = SourceKind::iCloudDrive;
    record.sourcePath = "/home/sam/iCloud Drive/Documents/a folder with a long name/that goes on/Holiday 2019";
    shoot(shot.open(record), "archive-detail-icloud");
  }
  {
    DetailShot shot;
    test::DesktopTrash trash;
    auto& view = shot.open(galleryHoliday(shot.host.folder / "Holiday"));
    RemoveSheet some(view.model(), [](std::optional<int>) {});
    some.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return !some.isChecking(); }));
    test::saveGalleryShots(some, "archive-detail-remove-sheet");
    auto moved = std::make_shared<std::optional<int>>();
    view.model().removeFromMac([moved](int count) { *moved = count; });
    ASSERT_TRUE(test::processEventsUntil([&] { return moved->has_value(); }));
    EXPECT_EQ(*moved, 7);
    RemoveSheet none(view.model(), [](std::optional<int>) {});
    none.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return !none.isChecking(); }));
    test::saveGalleryShots(none, "archive-detail-remove-nothing");
    // The result badge after a removal.
    view.confirmRemoval();
    ASSERT_NE(view.removeSheet(), nullptr);
    view.removeSheet()->reject();
    shoot(view, "archive-detail-no-badge");
  }
  {
    DetailShot shot;
    test::DesktopTrash trash;
    auto& view = shot.open(galleryHoliday(shot.host.folder / "Holiday"));
    view.confirmRemoval();
    ASSERT_NE(view.removeSheet(), nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return !view.removeSheet()->isChecking(); }));
    ASSERT_NE(view.removeSheet()->moveButton(), nullptr);
    view.removeSheet()->moveButton()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return view.removeSheet() == nullptr; }));
    shoot(view, "archive-detail-removed");
  }
  {
    // The sheet while it checks the files: the check of the first waits at the gate.
    DetailShot shot;
    auto gate = std::make_shared<test::Gate>();
    test::OpenAtEnd openAtEnd{gate};
    auto& view = shot.open(galleryHoliday(shot.host.folder / "Holiday"), {},
                           test::heldCheck(gate, std::make_shared<std::atomic<int>>(0)));
    RemoveSheet checking(view.model(), [](std::optional<int>) {});
    checking.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return gate->arrivals() == 1; }));
    test::saveGalleryShots(checking, "archive-detail-remove-checking");
    gate->open();
    ASSERT_TRUE(test::processEventsUntil([&] { return !checking.isChecking(); }));
  }
  {
    // The sheet while the files move: its first move waits at the gate.
    DetailShot shot;
    auto gate = std::make_shared<test::Gate>();
    test::OpenAtEnd openAtEnd{gate};
    auto& view = shot.open(galleryHoliday(shot.host.folder / "Holiday"), [gate](const fs::path& file) {
      gate->pass();
      fs::remove(file);
    });
    RemoveSheet busy(view.model(), [](std::optional<int>) {});
    busy.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return !busy.isChecking(); }));
    busy.moveButton()->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return gate->arrivals() == 1; }));
    test::saveGalleryShots(busy, "archive-detail-remove-busy");
    gate->open();
    ASSERT_TRUE(test::processEventsUntil([&] { return !view.model().isRemoving(); }));
  }
}

// MARK: Restores

PendingRestore galleryRestore(std::string id, std::string name, std::size_t files) {
  PendingRestore restore;
  restore.id = std::move(id);
  restore.archiveID = "A";
  restore.archiveName = std::move(name);
  for (std::size_t i = 0; i < files; ++i) restore.paths.push_back("f" + std::to_string(i));
  restore.objectKeys = {"files/a.txt"};
  restore.days = 3;
  restore.requestedAt = utc(2024, 3, 10, 9);
  restore.downloadBytes = static_cast<std::int64_t>(files) * 3'400'000;
  return restore;
}

TEST(SectionPagesGallery, Restores) {
  {
    test::StubHost host;
    RestoresView view(*host.tracker);
    shoot(view, "restores-empty");
  }
  test::StubHost host;
  ArchiveRecord archive = test::archiveOf({catalogFile("a.txt", 1000)});
  archive.id = "A";
  host.localStore->save(archive);
  PendingRestore thawing = galleryRestore("T", "Holiday 2019", 3);
  thawing.tier = RestoreTierUI::standard;
  PendingRestore ready = galleryRestore("R", "Thesis drafts", 1);
  ready.ready = true;
  ready.availableUntil = utc(2024, 3, 20);
  PendingRestore expired = galleryRestore("X", "Scans", 1200);
  expired.ready = true;
  expired.availableUntil = utc(2024, 3, 12);
  PendingRestore downloaded = galleryRestore("D", "Work 2015-2020", 2);
  downloaded.ready = true;
  downloaded.availableUntil = utc(2024, 3, 20);
  downloaded.downloadedAt = utc(2024, 3, 15);
  PendingRestore running = galleryRestore("G", "Music", 40);
  running.ready = true;
  running.availableUntil = utc(2024, 3, 20);
  host.localStore->setPendingRestores({thawing, ready, expired, downloaded, running});
  host.reopenModels();
  RestoresView view(*host.tracker);
  host.holding->hold(test::HoldingStorageService::Operation::download);
  host.tracker->download("G", host.folder.path());
  ASSERT_TRUE(test::processEventsUntil([&] { return host.tracker->downloading().contains("G"); }));
  shoot(view, "restores-rows");
  host.holding->release(test::HoldingStorageService::Operation::download);
  ASSERT_TRUE(test::processEventsUntil([&] { return host.tracker->downloading().empty(); }));
  host.fake->setDownloadError(std::make_exception_ptr(std::runtime_error("offline")));
  host.tracker->download("R", host.folder.path());
  ASSERT_TRUE(test::processEventsUntil([&] { return host.tracker->error().has_value(); }));
  shoot(view, "restores-error");
}

// MARK: Costs

TEST(SectionPagesGallery, Costs) {
  {
    test::TemporaryFolder folder;
    LocalStore store(folder / "store");
    CostsModel model(store, PriceTable::usEast1(), utc(2024, 3, 16, 12));
    CostsView view(model);
    shoot(view, "costs-empty");
  }
  test::TemporaryFolder folder;
  LocalStore store(folder / "store");
  for (ArchiveRecord& record : test::costsFixtureArchives("Work 2015-2020, the whole folder with a long name"))
    store.save(std::move(record));
  store.setDownloadLog(test::costsFixtureDownloads());
  CostsModel model(store, PriceTable::usEast1(), utc(2024, 3, 16, 12));
  CostsView view(model);
  shoot(view, "costs-full");
}

TEST(SectionPagesGallery, CostsInTheNarrowestWindow) {
  // The page is narrowest in the smallest window with the sidebar dragged to its widest, beside
  // the split view's 1-wide handle.
  const QSize narrowest(MainView::minimumContentWidth - MainView::sidebarMaximumWidth - 1,
                        MainView::minimumContentHeight);
  test::TemporaryFolder folder;
  LocalStore store(folder / "store");
  for (ArchiveRecord& record : test::costsFixtureArchives()) store.save(std::move(record));
  // A small archive stored days ago still owes less than a cent, the widest text under "Still
  // owed", beside the longest month's date.
  ArchiveRecord small = test::archiveOf({catalogFile("c.txt", 256 * Units::MiB)});
  small.id = "small";
  small.name = "Tax papers";
  small.createdAt = utc(2024, 3, 13);
  small.objects[0].uploadedAt = utc(2024, 3, 13);
  store.save(small);
  CostsView view(CostsModel(store, PriceTable::usEast1(), utc(2024, 3, 16, 12)));
  view.resize(narrowest);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QCoreApplication::processEvents();
  const QStringList texts = [&] {
    QStringList all;
    for (const BrandText* text : view.table()->findChildren<BrandText*>()) all << text->text();
    return all;
  }();
  ASSERT_TRUE(texts.contains("less than $0.01")) << texts.join('|').toStdString();
  ASSERT_TRUE(texts.contains("September 9, 2024")) << texts.join('|').toStdString();
  view.ensureWidgetVisible(view.table());
  test::saveGalleryShots(view, "costs-narrowest");
}

}  // namespace
}  // namespace zephalt
