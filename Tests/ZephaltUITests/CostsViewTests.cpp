#include <gtest/gtest.h>

#include <QApplication>

#include "ModelTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Units.h"
#include "ZephaltUI/Analyze/Note.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/ProgressBar.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/Costs/CostsModel.h"
#include "ZephaltUI/Costs/CostsView.h"
#include "ZephaltUI/Costs/Figure.h"
#include "ZephaltUI/Demo/DemoFolder.h"
#include "ZephaltUI/Demo/DemoStart.h"
#include "ZephaltUI/Main/ArchiveStatusBadge.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUIBaseTests/DemoTesting.h"

namespace zephalt {
namespace {

using test::utc;

/// Every text a widget tree shows through BrandText, top to bottom.
QStringList textsOf(const QWidget& widget) {
  QStringList texts;
  for (const BrandText* text : widget.findChildren<BrandText*>()) texts << text->text();
  return texts;
}

// MARK: Archive status badge

TEST(ArchiveStatusBadge, TheFiveRows) {
  const struct {
    ArchiveStatus status;
    bool files;
    bool photos;
    ArchiveBadgeLook look;
  } cases[] = {
      {ArchiveStatus::uploading, true, true, {"Uploading", "arrow.up.circle", zpPrimary}},
      {ArchiveStatus::uploading, false, false, {"Uploading", "arrow.up.circle", zpPrimary}},
      {ArchiveStatus::failed, true, false, {"Failed", "exclamationmark.triangle", zpDanger}},
      {ArchiveStatus::failed, false, true, {"Failed", "exclamationmark.triangle", zpDanger}},
      {ArchiveStatus::complete, true, true, {"Stored", "checkmark.seal.fill", zpSuccess}},
      {ArchiveStatus::complete, true, false, {"Stored", "checkmark.seal.fill", zpSuccess}},
      {ArchiveStatus::complete, false, true, {"Handed to Amazon Photos, not verified", "photo.on.rectangle", zpAccent}},
      {ArchiveStatus::complete, false, false, {"Stored", "photo.on.rectangle", zpAccent}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(archiveBadgeLook(c.status, c.files, c.photos), c.look)
        << toString(c.status) << " files " << c.files << " photos " << c.photos;
  }
}

TEST(ArchiveStatusBadge, CountsCatalogFilesNotStoredObjects) {
  ArchiveRecord record;
  record.status = ArchiveStatus::complete;
  record.objects.push_back(test::storedObject("archives/x/bundles/bundle-0001.zip", 10));
  EXPECT_EQ(archiveBadgeLook(record).symbol, "photo.on.rectangle");
  record.files.push_back(test::catalogFile("a.txt", 10));
  ArchiveStatusBadge badge(record);
  EXPECT_EQ(badge.text(), "Stored");
}

// MARK: Costs page

struct CostsViewFixture {
  test::TemporaryFolder folder;
  LocalStore store{folder / "store"};
  Date now = utc(2024, 3, 16, 12);

  std::unique_ptr<CostsView> view() {
    CostsModel model(store, PriceTable::usEast1(), now);
    return std::make_unique<CostsView>(model);
  }
  void downloaded(std::int64_t bytes) { store.setDownloadLog(DownloadLog{{DownloadEntry{utc(2024, 3, 2), bytes}}}); }
};

TEST(CostsView, AnEmptyStoreShowsZerosAnEmptyBarNoNotesAndNoTable) {
  CostsViewFixture fixture;
  auto view = fixture.view();
  const auto figures = view->findChildren<Figure*>();
  ASSERT_EQ(figures.size(), 2);
  EXPECT_EQ(figures[0]->value(), "$0.00");
  EXPECT_EQ(figures[0]->label(), "a month from now on, for what's stored");
  EXPECT_EQ(figures[1]->value(), "$0.00");
  EXPECT_EQ(figures[1]->label(), "so far this month");
  EXPECT_EQ(view->freeDownloadBar()->value(), 0);
  EXPECT_EQ(view->freeDownloadBar()->tint(), zpPrimary);
  EXPECT_EQ(view->notesCard(), nullptr);
  EXPECT_EQ(view->table(), nullptr);
  const QStringList texts = textsOf(*view);
  EXPECT_TRUE(texts.contains("Zero KB used of your free 1 TB. It starts over on the 1st of each month."))
      << texts.join('|').toStdString();
  EXPECT_TRUE(
      texts.contains("These numbers only count what Zephalt does. Your $5.00 spending alert from Amazon is the "
                     "safety net for anything else on the account."));
}

TEST(CostsView, TheBarTurnsToWarningOnceTheAllowanceIsReached) {
  const std::int64_t allowance = PriceTable::usEast1().cloudFrontFreeBytesPerMonth;
  const struct {
    std::int64_t used;
    double value;
    BrandColor tint;
  } cases[] = {
      {allowance / 4, 0.25, zpPrimary},
      {allowance - 1, double(allowance - 1) / double(allowance), zpPrimary},
      {allowance, 1, zpWarning},
      {allowance * 2, 1, zpWarning},
  };
  for (const auto& c : cases) {
    CostsViewFixture fixture;
    fixture.downloaded(c.used);
    auto view = fixture.view();
    EXPECT_DOUBLE_EQ(view->freeDownloadBar()->value(), c.value) << c.used;
    EXPECT_EQ(view->freeDownloadBar()->tint(), c.tint) << c.used;
  }
}

TEST(CostsView, NotesTableAndNothingOwed) {
  CostsViewFixture fixture;
  // "Recent" still owes its minimum; "Old" was stored long ago and owes nothing; "Photos only"
  // has no objects and so no row, but its photos count.
  ArchiveRecord recent = test::archiveOf({test::catalogFile("a.txt", Units::GiB)});
  recent.id = "recent";
  recent.name = "Recent";
  recent.createdAt = utc(2024, 3, 1);
  recent.objects[0].uploadedAt = utc(2024, 3, 1);
  ArchiveRecord old = test::archiveOf({test::catalogFile("b.txt", Units::GiB)});
  old.id = "old";
  old.name = "Old";
  old.createdAt = utc(2023, 1, 1);
  old.objects[0].uploadedAt = utc(2023, 1, 1);
  old.objects.push_back(test::storedObject("gone", 100 * Units::GiB, utc(2024, 2, 1), utc(2024, 3, 2)));
  ArchiveRecord photos;
  photos.id = "photos";
  photos.name = "Photos only";
  photos.status = ArchiveStatus::complete;
  photos.amazonPhotos.assign(1234, AmazonPhotosFile{"p.jpg", 1, {}, "x/p.jpg"});
  for (auto* record : {&recent, &old, &photos}) fixture.store.save(*record);

  auto view = fixture.view();
  ASSERT_NE(view->notesCard(), nullptr);
  const auto notes = view->notesCard()->findChildren<Note*>();
  ASSERT_EQ(notes.size(), 2);
  EXPECT_EQ(notes[0]->text(), "1,234 photos in Amazon Photos: $0 with Prime");
  EXPECT_TRUE(notes[1]->text().startsWith("Charged for deleting before 6 months: $")) << notes[1]->text().toStdString();

  ASSERT_NE(view->table(), nullptr);
  EXPECT_EQ(view->table()->rowCount(), 3);  // the heading and two archives
  EXPECT_EQ(view->table()->dividerCount(), 2);
  const auto names = view->table()->findChildren<TapeLabel*>();
  ASSERT_EQ(names.size(), 2);
  EXPECT_EQ(names[0]->text(), "Recent");
  EXPECT_EQ(names[1]->text(), "Old");
  const QStringList cells = textsOf(*view->table());
  EXPECT_EQ(cells.mid(0, 4), (QStringList{"Archive", "A month", "Minimum paid through", "Still owed"}));
  EXPECT_EQ(cells[5], "August 28, 2024");  // 180 days after March 1
  EXPECT_NE(cells[6], "Nothing");
  EXPECT_EQ(cells.last(), "Nothing");
}

TEST(CostsView, TheFiguresOfARowLineUpWithTheMiddleOfItsName) {
  CostsViewFixture fixture;
  ArchiveRecord record = test::archiveOf({test::catalogFile("a.txt", Units::GiB)});
  record.name = "Holiday";
  record.createdAt = utc(2024, 3, 1);
  fixture.store.save(record);
  for (const int width : {640, 1200}) {
    SCOPED_TRACE(width);
    auto view = fixture.view();
    view->resize(width, 900);
    view->show();
    QCoreApplication::processEvents();
    const auto* tape = view->table()->findChild<TapeLabel*>();
    ASSERT_NE(tape, nullptr);
    const QWidget* line = tape->parentWidget();
    const auto middleOf = [&](const QWidget* widget) {
      return widget->mapTo(line, QPoint()).y() + widget->height() / 2.0;
    };
    int figures = 0;
    for (const BrandText* text : line->findChildren<BrandText*>()) {
      if (tape->isAncestorOf(text)) continue;
      SCOPED_TRACE(text->text().toStdString());
      ++figures;
      EXPECT_EQ(text->height(), text->sizeHint().height());
      EXPECT_NEAR(middleOf(text), middleOf(tape), 1);
    }
    EXPECT_EQ(figures, 3);
  }
}

TEST(CostsView, OnePhotoIsSingular) {
  CostsViewFixture fixture;
  ArchiveRecord photos;
  photos.id = "photos";
  photos.status = ArchiveStatus::complete;
  photos.amazonPhotos.push_back(AmazonPhotosFile{"p.jpg", 1, {}, "x/p.jpg"});
  fixture.store.save(photos);
  auto view = fixture.view();
  ASSERT_NE(view->notesCard(), nullptr);
  const auto notes = view->notesCard()->findChildren<Note*>();
  ASSERT_EQ(notes.size(), 1);
  EXPECT_EQ(notes[0]->text(), "1 photo in Amazon Photos: $0 with Prime");
}

/// What the page shows of a model, top to bottom: every text and each row's archive name.
QString pageOf(const CostsModel& model) {
  CostsView view(model);
  QStringList texts = textsOf(view);
  for (const TapeLabel* name : view.findChildren<TapeLabel*>()) texts << name->text();
  return texts.join('|');
}

TEST(CostsView, ShowsTheSameFiguresAsBeforeForTheGalleryAndDemoStores) {
  // The figures as the page showed them when every amount was summed object by object in
  // decimals; summing integer byte-days and dividing once must not move a single cent.
  test::TemporaryFolder folder;
  LocalStore gallery(folder / "gallery");
  for (ArchiveRecord& record : test::costsFixtureArchives()) gallery.save(std::move(record));
  gallery.setDownloadLog(test::costsFixtureDownloads());

  test::DemoSandbox sandbox;
  const Date seeded = utc(2026, 7, 14, 9, 30, 5, 250'000);
  const Demo::Start demo = Demo::start({"zephalt", "--demo"}, Demo::locate(), seeded);

  const struct {
    const char* name;
    const LocalStore& store;
    Date now;
    const char* page;
  } cases[] = {
      {"gallery", gallery, utc(2024, 3, 16, 12),
       "Costs|Worked out on this computer from what Zephalt has stored. Checking costs nothing.|"
       "$0.45|a month from now on, for what's stored|$1.05|so far this month|Free downloads this month|"
       "300 GB used of your free 1 TB. It starts over on the 1st of each month.|"
       "1,234 photos in Amazon Photos: $0 with Prime|Charged for deleting before 6 months: $0.50"
       "|Each archive|Archive|A month|Minimum paid through|Still owed"
       "|$0.40|August 28, 2024|$2.18|$0.05|July 30, 2024|Nothing"
       "|These numbers only count what Zephalt does. Your $5.00 spending alert from Amazon is the safety net for "
       "anything else on the account."
       "|Holiday 2019|Work 2015-2020"},
      {"gallery, next month", gallery, utc(2024, 4, 20, 7, 45),
       "Costs|Worked out on this computer from what Zephalt has stored. Checking costs nothing.|"
       "$0.45|a month from now on, for what's stored|$0.29|so far this month|Free downloads this month|"
       "Zero KB used of your free 1 TB. It starts over on the 1st of each month.|"
       "1,234 photos in Amazon Photos: $0 with Prime|Charged for deleting before 6 months: $0.50"
       "|Each archive|Archive|A month|Minimum paid through|Still owed"
       "|$0.40|August 28, 2024|$1.72|$0.05|July 30, 2024|Nothing"
       "|These numbers only count what Zephalt does. Your $5.00 spending alert from Amazon is the safety net for "
       "anything else on the account."
       "|Holiday 2019|Work 2015-2020"},
      {"demo", *demo.store, seeded,
       "Costs|Worked out on this computer from what Zephalt has stored. Checking costs nothing.|"
       "$0.04|a month from now on, for what's stored|$0.03|so far this month|Free downloads this month|"
       "84 GB used of your free 1 TB. It starts over on the 1st of each month.|"
       "510 photos in Amazon Photos: $0 with Prime"
       "|Each archive|Archive|A month|Minimum paid through|Still owed"
       "|less than $0.01|December 29, 2026|$0.03|$0.03|November 7, 2026|$0.10|less than $0.01|June 14, 2026|Nothing"
       "|These numbers only count what Zephalt does. Your $5.00 spending alert from Amazon is the safety net for "
       "anything else on the account."
       "|Wedding Videos|Family Photos 2015-2020|Old Client Projects"},
      {"demo, seven weeks on", *demo.store, seeded + std::chrono::days(49),
       "Costs|Worked out on this computer from what Zephalt has stored. Checking costs nothing.|"
       "$0.04|a month from now on, for what's stored|less than $0.01|so far this month|Free downloads this month|"
       "Zero KB used of your free 1 TB. It starts over on the 1st of each month.|"
       "510 photos in Amazon Photos: $0 with Prime"
       "|Each archive|Archive|A month|Minimum paid through|Still owed"
       "|less than $0.01|December 29, 2026|$0.02|$0.03|November 7, 2026|$0.06|less than $0.01|June 14, 2026|Nothing"
       "|These numbers only count what Zephalt does. Your $5.00 spending alert from Amazon is the safety net for "
       "anything else on the account."
       "|Wedding Videos|Family Photos 2015-2020|Old Client Projects"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pageOf(CostsModel(c.store, PriceTable::usEast1(), c.now)).toStdString(), c.page) << c.name;
  }
}

}  // namespace
}  // namespace zephalt
