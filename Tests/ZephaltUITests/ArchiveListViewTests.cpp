/*
 * Widget tests for ArchiveListView, driven through a StubHost that supplies archives, the upload
 * queue, drop messages and a fake uploader. The helpers build ArchiveRecords and on-disk
 * QueuedUploads, and ListFixture sets a queue before the view opens. The tests cover the empty
 * page, upload rows kept per id, focus moving on when a control disappears, stored rows with
 * dividers and photo notes, vertical centring inside a row, banner order and dismissal, opening
 * and leaving an archive's detail page, and the demo archive id being used up once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "GalleryShots.h"
#include "SectionPagesTesting.h"
#include "Support/ScanFixtures.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltUI/Analyze/DropZone.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/LinkButton.h"
#include "ZephaltUI/Brand/PlainButton.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"
#include "ZephaltUI/Main/ArchiveListView.h"
#include "ZephaltUI/Main/ArchiveRow.h"
#include "ZephaltUI/Main/ArchiveStatusBadge.h"
#include "ZephaltUI/Main/Banner.h"
#include "ZephaltUI/Main/PageHeader.h"
#include "ZephaltUI/Main/SectionPage.h"
#include "ZephaltUI/Upload/UploadRowView.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::catalogFile;
using test::processEventsUntil;
using test::utc;
using State = QueuedUpload::State;

// By default the record has one 1,000-byte file. createdAt is fixed so that row text such as
// "March 1, 2024" is predictable.
ArchiveRecord archive(std::string id, std::string name, std::vector<CatalogFile> files = {catalogFile("a.txt", 1000)}) {
  ArchiveRecord record = test::archiveOf(std::move(files));
  record.id = std::move(id);
  record.name = std::move(name);
  record.createdAt = utc(2024, 3, 1);
  return record;
}

/// A queued upload of one 1,500-byte file (and `photos` photos) in a folder of its own.
QueuedUpload queued(const test::StubHost& host, const std::string& name, State state, int photos = 0) {
  // Each item gets its own folder under host.folder/folders, so files written for different items
  // never share a directory.
  const fs::path root = host.folder / "folders" / name;
  fs::create_directories(root);
  QueuedUpload item{.archiveID = "id-" + name, .name = name, .rootPath = root.string(), .createdAt = utc(2024, 3, 16)};
  item.files.push_back(test::writeScannedFile(root, "file.txt", std::string(1500, 'x'), utc(2024, 1, 1)));
  for (int i = 0; i < photos; ++i)
    item.photosToCopy.push_back(
        test::writeScannedFile(root, "photo" + std::to_string(i) + ".jpg", std::string(2000, 'p'), utc(2024, 1, 1)));
  // The plan is made from item.files only. The photos in photosToCopy are not part of it.
  item.plan = planArchive(item.files, PlanMode::smartBundling, 1'073'741'824, 1'073'741'824, 65'535);
  item.state = std::move(state);
  return item;
}

struct ListFixture {
  test::StubHost host;
  std::unique_ptr<ArchiveListView> view;

  // A new view is built on every call, so it reads whatever queue and archives the host holds at
  // that moment.
  ArchiveListView& open() {
    view = std::make_unique<ArchiveListView>(host);
    view->resize(900, 700);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return *view;
  }
  // Writing the store alone does not reach the view. reopenModels makes the host's models load the
  // new queue, so call this before open().
  void queue(std::vector<QueuedUpload> items) {
    host.localStore->setUploadQueue(std::move(items));
    host.reopenModels();
  }
};

// The header's title is one child widget. Any further child is taken to be the subtitle.
bool hasSubtitle(const PageHeader& header) { return header.findChildren<QWidget*>().size() > 1; }

TEST(ArchiveListView, EmptyIsTheTitleAboveTheFullDropZone) {
  ListFixture fixture;
  auto& view = fixture.open();
  EXPECT_FALSE(hasSubtitle(*view.header()));
  EXPECT_FALSE(view.dropZone()->isCompact());
  EXPECT_TRUE(view.banners().empty());
  EXPECT_TRUE(view.uploadRows().empty());
  EXPECT_TRUE(view.archiveRows().empty());
  // Folders the zone accepts go to the host.
  const fs::path folder = fixture.host.folder / "Drop";
  fs::create_directories(folder);
  EXPECT_TRUE(view.dropZone()->accept({folder}));
  // The host records each accepted drop as one list of paths.
  EXPECT_EQ(fixture.host.analyzed, (std::vector<std::vector<fs::path>>{{folder}}));
}

TEST(ArchiveListView, UploadsOnlyMakeTheZoneCompactWithoutASubtitle) {
  ListFixture fixture;
  fixture.queue({queued(fixture.host, "Alpha", State::paused()), queued(fixture.host, "Beta", State::paused())});
  auto& view = fixture.open();
  EXPECT_TRUE(view.dropZone()->isCompact());
  EXPECT_FALSE(hasSubtitle(*view.header()));
  const auto rows = view.uploadRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->item().archiveID, "id-Alpha");
  EXPECT_EQ(rows[1]->item().archiveID, "id-Beta");
  // With no stored archives there is no stored list at all, not an empty one.
  EXPECT_EQ(view.storedList(), nullptr);

  // Rows are kept by id: a change of one item leaves both row objects in place.
  fixture.host.queue().resume("id-Beta");
  fixture.host.queue().pause("id-Beta");
  EXPECT_EQ(view.uploadRows(), rows);
  fixture.host.queue().cancel("id-Alpha");
  // Removing a row for a cancelled item happens after event processing, so the test waits for it.
  ASSERT_TRUE(processEventsUntil([&] { return view.uploadRows().size() == 1; }));
  EXPECT_EQ(view.uploadRows()[0], rows[1]);
}

TEST(ArchiveListView, AFocusedControlThatGoesHandsTheFocusToItsNeighbourOnThePage) {
  ListFixture fixture;
  // The long delay keeps enqueued uploads from finishing and leaving the queue during the test.
  fixture.host.fake->setUploadDelay(std::chrono::seconds(60));  // the uploads stay in the queue
  auto& view = fixture.open();
  QApplication::setActiveWindow(&view);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

  // The first folder queued makes the zone compact: its link takes the focus of the old one.
  auto* link = view.dropZone()->findChild<LinkButton*>();
  QTest::keyClick(&view, Qt::Key_Shift);  // the last press was a key
  // A tab focus reason is used so that the focus ring counts as keyboard focus.
  link->setFocus(Qt::TabFocusReason);
  fixture.host.queue().enqueue(queued(fixture.host, "Alpha", State::paused()));
  ASSERT_TRUE(processEventsUntil([&] { return view.dropZone()->isCompact(); }));
  // The compact zone has its own LinkButton, so it is looked up again, not reused from before.
  auto* compactLink = view.dropZone()->findChild<LinkButton*>();
  EXPECT_TRUE(compactLink->hasFocus());
  EXPECT_TRUE(FocusRing::isShown(compactLink));

  // An upload that leaves the queue (it finished, say) takes its row along: the next control on
  // the page takes the focus of its button.
  fixture.host.queue().enqueue(queued(fixture.host, "Beta", State::paused()));
  // Only visible rows match, because a row that is leaving may still exist while hidden.
  const auto rowOf = [&view](const std::string& id) -> UploadRowView* {
    for (UploadRowView* row : view.uploadRows())
      if (row->item().archiveID == id && row->isVisible()) return row;
    return nullptr;
  };
  ASSERT_TRUE(processEventsUntil([&] { return rowOf("id-Alpha") && rowOf("id-Beta"); }));
  UploadRowView* beta = rowOf("id-Beta");
  // The loop focuses whichever of Alpha's two buttons is visible. If both are, the remove button
  // gets the focus last.
  for (QPushButton* button : {rowOf("id-Alpha")->pauseButton(), rowOf("id-Alpha")->removeButton()})
    if (button->isVisible()) button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(rowOf("id-Alpha")->isAncestorOf(QApplication::focusWidget()));
  fixture.host.queue().cancel("id-Alpha");
  ASSERT_TRUE(processEventsUntil([&] { return view.uploadRows().size() == 1; }));
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  // Beta's row is the neighbour left on the page, so its control takes the focus.
  EXPECT_TRUE(beta->isAncestorOf(QApplication::focusWidget()));
  EXPECT_TRUE(FocusRing::isShown(QApplication::focusWidget()));
  test::saveGalleryShots(view, "archives-focus-after-an-upload-left");
}

TEST(ArchiveListView, StoredRowsWithDividersBetweenThemOnly) {
  ListFixture fixture;
  // One 1,000-byte file plus two 500-byte photos gives 2,000 bytes, which the row shows as "2 KB".
  ArchiveRecord both = archive("B", "Both", {catalogFile("a.txt", 1000)});
  both.amazonPhotos.push_back(AmazonPhotosFile{"p.jpg", 500, {}, "x/p.jpg"});
  both.amazonPhotos.push_back(AmazonPhotosFile{"q.jpg", 500, {}, "x/q.jpg"});
  ArchiveRecord photosOnly = archive("P", "Photos only", {});
  photosOnly.amazonPhotos.push_back(AmazonPhotosFile{"p.jpg", 500, {}, "x/p.jpg"});
  fixture.host.setArchives({both});
  auto& view = fixture.open();
  EXPECT_TRUE(hasSubtitle(*view.header()));
  EXPECT_TRUE(view.dropZone()->isCompact());
  ASSERT_EQ(view.archiveRows().size(), 1u);
  // Dividers go only between rows: one row has 0 and three rows have 2.
  EXPECT_EQ(view.storedList()->dividerCount(), 0);
  EXPECT_EQ(view.archiveRows()[0]->detailText(), "March 1, 2024, 2 KB");  // photos count too
  ASSERT_NE(view.archiveRows()[0]->photoNote(), nullptr);
  EXPECT_EQ(view.archiveRows()[0]->photoNote()->text(), "2 photos handed to Amazon Photos, not verified");

  fixture.host.setArchives({both, photosOnly, archive("C", "Third")});
  ASSERT_EQ(view.archiveRows().size(), 3u);
  EXPECT_EQ(view.storedList()->dividerCount(), 2);
  // Row 1 is "Photos only", which is expected to have no photo note even though it holds a photo.
  EXPECT_EQ(view.archiveRows()[1]->photoNote(), nullptr);
}

TEST(ArchiveListView, ARowsColumnsStandCentredWithItsChevron) {
  ArchiveRecord both = archive("B", "Both", {catalogFile("a.txt", 1000)});
  both.amazonPhotos.push_back(AmazonPhotosFile{"p.jpg", 500, {}, "x/p.jpg"});
  // The alignment is checked at a narrow width and a wide width.
  for (const int width : {700, 1300}) {
    SCOPED_TRACE(width);
    ListFixture fixture;
    fixture.host.setArchives({both, archive("C", "One badge")});
    auto& view = fixture.open();
    view.resize(width, 900);
    QCoreApplication::processEvents();
    for (ArchiveRow* row : view.archiveRows()) {
      SCOPED_TRACE(row->archiveID());
      // The vertical middle of the span from `top`'s top to `bottom`'s bottom, in the row.
      const auto middle = [&](const QWidget* top, const QWidget* bottom) {
        // This averages the top of `top` and the bottom of `bottom` in row coordinates. For
        // example, a top at y=10 and a bottom at y=50 give 30.
        return (top->mapTo(row, QPoint()).y() + bottom->mapTo(row, QPoint(0, bottom->height())).y()) / 2.0;
      };
      const auto* chevron = row->findChild<SymbolView*>();
      const auto* badge = row->findChild<ArchiveStatusBadge*>();
      const auto* tape = row->findChild<TapeLabel*>();
      const auto* detail = row->findChild<BrandText*>();
      ASSERT_TRUE(chevron && badge && tape && detail);
      const double centre = middle(chevron, chevron);
      // A tolerance of one pixel allows for whole-pixel layout rounding.
      EXPECT_NEAR(centre, row->height() / 2.0, 1);
      // Badges draw at their top: each is as tall as its content, the pair centred.
      const QWidget* lastBadge = row->photoNote() ? static_cast<const QWidget*>(row->photoNote()) : badge;
      for (const QWidget* each : {static_cast<const QWidget*>(badge), lastBadge})
        EXPECT_EQ(each->height(), each->sizeHint().height());
      EXPECT_NEAR(middle(badge, lastBadge), centre, 1);
      EXPECT_NEAR(middle(tape, detail), centre, 1);
    }
  }
}

TEST(ArchiveListView, BannersShowInOrderAndCloseInAnyOrder) {
  ListFixture fixture;
  // A finished upload with a photo while Amazon Photos is not running gives the queue its warning
  // and its reminder.
  fixture.host.amazon->setRunning(false);
  // One waiting item with a single photo, while Amazon Photos is not running, is what leads the
  // queue to raise both its warning and its reminder.
  fixture.queue({queued(fixture.host, "Camera", State::waiting(), 1)});
  fixture.host.setDropMessage("\"Camera\" is already uploading.");
  auto& view = fixture.open();
  // The queue only works through items after start(), and the reminder appears once the upload
  // finishes.
  fixture.host.queue().start();
  ASSERT_TRUE(processEventsUntil([&] { return fixture.host.queue().reminder().has_value(); }));
  ASSERT_TRUE(fixture.host.queue().warning().has_value());
  auto texts = [&] {
    std::vector<std::string> result;
    for (Banner* banner : view.banners()) result.push_back(banner->text().toStdString());
    return result;
  };
  const std::string warning = *fixture.host.queue().warning();
  const std::string reminder = *fixture.host.queue().reminder();
  // The drop message comes first, then the queue's warning, then its reminder.
  EXPECT_EQ(texts(), (std::vector<std::string>{"\"Camera\" is already uploading.", warning, reminder}));
  EXPECT_EQ(view.banners()[0]->closeButton()->accessibleName(), "Dismiss");

  // Closing banner 1 (the warning) moves the reminder into slot 1, so the next click on [1] closes
  // the reminder.
  QTest::mouseClick(view.banners()[1]->closeButton(), Qt::LeftButton);
  EXPECT_EQ(texts(), (std::vector<std::string>{"\"Camera\" is already uploading.", reminder}));
  QTest::mouseClick(view.banners()[1]->closeButton(), Qt::LeftButton);
  EXPECT_EQ(texts(), (std::vector<std::string>{"\"Camera\" is already uploading."}));
  QTest::mouseClick(view.banners()[0]->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(texts().empty());
  // Dismissing the drop-message banner also clears the message on the host.
  EXPECT_FALSE(fixture.host.dropMessage().has_value());
}

TEST(ArchiveListView, OpensARowGoesBackAndShowsTheListWhenTheArchiveLeaves) {
  ListFixture fixture;
  fixture.host.setArchives({archive("A", "First"), archive("B", "Second")});
  auto& view = fixture.open();
  // Clicking row 1 opens archive "B".
  QTest::mouseClick(view.archiveRows()[1], Qt::LeftButton);
  EXPECT_EQ(view.openArchiveID(), "B");
  ASSERT_NE(view.detail(), nullptr);
  EXPECT_EQ(view.detail()->model().record().name, "Second");

  // A refresh that leaves the record as it was keeps the page; a changed record makes it anew.
  ArchiveDetailView* first = view.detail();
  fixture.host.setArchives({archive("A", "First"), archive("B", "Second"), archive("C", "Third")});
  // Record B is unchanged, so the same detail page object is kept.
  EXPECT_EQ(view.detail(), first);
  ArchiveRecord renamed = archive("B", "Second, renamed");
  fixture.host.setArchives({archive("A", "First"), renamed});
  ASSERT_NE(view.detail(), nullptr);
  EXPECT_EQ(view.detail()->model().record().name, "Second, renamed");

  QTest::mouseClick(view.detail()->backButton(), Qt::LeftButton);
  // Closing the detail page happens during event processing, so the test waits for it.
  ASSERT_TRUE(processEventsUntil([&] { return view.detail() == nullptr; }));
  EXPECT_FALSE(view.openArchiveID().has_value());

  view.openArchive("A");
  ASSERT_NE(view.detail(), nullptr);
  fixture.host.setArchives({renamed});
  // Once archive A is gone its page closes, but openArchiveID still holds "A".
  EXPECT_EQ(view.detail(), nullptr);
  EXPECT_EQ(view.openArchiveID(), "A");
}

TEST(ArchiveListView, TheDemoArchiveIsTakenOnce) {
  ListFixture fixture;
  fixture.host.setArchives({archive("A", "First")});
  fixture.host.setDemoOpenArchiveID("A");
  auto& view = fixture.open();
  // The view reads the demo id when it opens and clears it on the host.
  EXPECT_FALSE(fixture.host.demoOpenArchiveID().has_value());
  ASSERT_NE(view.detail(), nullptr);
  EXPECT_EQ(view.openArchiveID(), "A");

  // An id that matches no archive is taken and leaves the list showing.
  QTest::mouseClick(view.detail()->backButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return view.detail() == nullptr; }));
  fixture.host.setDemoOpenArchiveID("missing");
  EXPECT_FALSE(fixture.host.demoOpenArchiveID().has_value());
  EXPECT_EQ(view.detail(), nullptr);
  // The id is recorded as open even though no archive matches it and no detail page appears.
  EXPECT_EQ(view.openArchiveID(), "missing");
}

}  // namespace
}  // namespace zephalt
