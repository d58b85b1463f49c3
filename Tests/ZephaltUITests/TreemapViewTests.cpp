#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ScanBuilder.h"
#include "Support/TestDates.h"
#include "TreemapFixtures.h"
#include "WidgetTesting.h"
#include "ZephaltUI/FindSpace/FileKindColor.h"
#include "ZephaltUI/FindSpace/TreemapTooltip.h"
#include "ZephaltUI/FindSpace/TreemapView.h"

namespace zephalt {
namespace {

using test::ScanBuilder;
using test::utc;

const Date viewNow = utc(2025, 6, 15, 12);

// Two files side by side when the root is shown: a.jpg in (0, 0, 360, 360), b.mp3 in
// (360, 0, 240, 360) of a 600 × 360 view.
std::shared_ptr<const DiskScanResult> twoFiles(bool staleJpeg = false) {
  ScanBuilder b;
  const auto root = b.root("/r");
  b.file(root, "a.jpg", 600, FileKind::photos, staleJpeg ? utc(2020, 1, 1) : utc(2025, 6, 1));
  b.file(root, "b.mp3", 400, FileKind::music, utc(2025, 6, 1));
  return std::make_shared<const DiskScanResult>(b.build());
}

struct ShownView {
  TreemapView view{Calendar::utc()};
  std::vector<TreemapTile> clicked;

  explicit ShownView(std::shared_ptr<const DiskScanResult> scan, std::optional<std::int64_t> folder = std::nullopt) {
    view.setScan(std::move(scan));
    view.setFolder(folder);
    view.setNow(viewNow);
    view.resize(600, 360);
    QObject::connect(&view, &TreemapView::tileClicked, [this](const TreemapTile& tile) { clicked.push_back(tile); });
    view.show();
  }
};

TEST(TreemapView, IsOneAccessibleElement) {
  TreemapView view;
  EXPECT_EQ(view.accessibleName(), "Map of what takes up space");
  EXPECT_EQ(view.sizeHint(), QSize(600, 360));
}

TEST(TreemapView, HoverOutlinesTheTileAndShowsItsTooltip) {
  ShownView shown(std::make_shared<const DiskScanResult>(test::sampleHomeScan()), 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
  const auto levels = shown.view.levels();
  EXPECT_EQ(shown.view.hoveredTile(), std::nullopt);
  EXPECT_EQ(shown.view.hoverPoint(), QPointF(0, 0));
  EXPECT_FALSE(shown.view.tooltip().isVisible());

  // Inside Pictures' own label strip: the outer folder tile itself.
  QTest::mouseMove(&shown.view, QPoint(40, 10));
  ASSERT_TRUE(shown.view.hoveredTile());
  EXPECT_EQ(shown.view.hoveredTile()->id, "f1");
  EXPECT_EQ(shown.view.hoverPoint(), QPointF(40, 10));
  const TreemapTooltip& tooltip = shown.view.tooltip();
  EXPECT_TRUE(tooltip.isVisible());
  EXPECT_TRUE(tooltip.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(tooltip.title(), "Pictures");
  EXPECT_EQ(tooltip.details(), (QStringList{"60 GB", "Not opened in 2 years"}));
  EXPECT_EQ(tooltip.pos(), QPoint(54, 24));

  // Below the strip, an inner tile wins over the faded folder beneath it.
  QTest::mouseMove(&shown.view, QPoint(40, 60));
  ASSERT_TRUE(shown.view.hoveredTile());
  EXPECT_EQ(shown.view.hoveredTile()->id, "f2");
  EXPECT_EQ(tooltip.title(), "2019 Iceland trip");
  EXPECT_EQ(tooltip.details(), (QStringList{"30 GB", "Not opened in 5 years"}));

  // Near the bottom-right corner the tooltip is pulled back inside; files have no age line, and an
  // iCloud folder says so.
  const TreemapTile* corner = treemapTileAt(levels, 590, 350);
  ASSERT_TRUE(corner);
  QTest::mouseMove(&shown.view, QPoint(590, 350));
  EXPECT_EQ(shown.view.hoveredTile()->id, corner->id);
  EXPECT_EQ(tooltip.pos(), QPoint(400, 280));
  for (const auto& tile : levels.outer) {
    if (tile.id == "f12" || tile.id == "file:0:old-laptop-backup.img") {
      const auto centre = QPointF((tile.rect.minX() + tile.rect.maxX()) / 2, tile.rect.minY() + 8).toPoint();
      QTest::mouseMove(&shown.view, centre);
      EXPECT_EQ(shown.view.hoveredTile()->id, tile.id);
    }
    if (tile.id == "f12") {
      EXPECT_EQ(tooltip.details(), (QStringList{"4 GB", "Opened recently", "Kept in sync by iCloud"}));
    }
    if (tile.id == "file:0:old-laptop-backup.img") {
      EXPECT_EQ(tooltip.details(), (QStringList{"12 GB"}));
    }
  }

  // Leaving the map clears the hover but keeps the last point.
  const QPointF last = shown.view.hoverPoint();
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&shown.view, &leave);
  EXPECT_EQ(shown.view.hoveredTile(), std::nullopt);
  EXPECT_FALSE(tooltip.isVisible());
  EXPECT_EQ(shown.view.hoverPoint(), last);
}

TEST(TreemapView, HoverSurvivesNewInputsUntilThePointerMoves) {
  ShownView shown(twoFiles(), 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
  QTest::mouseMove(&shown.view, QPoint(500, 100));
  ASSERT_TRUE(shown.view.hoveredTile());
  EXPECT_EQ(shown.view.hoveredTile()->id, "file:0:b.mp3");
  shown.view.setScan(std::make_shared<const DiskScanResult>(test::sampleHomeScan()));
  shown.view.setFolder(std::nullopt);
  EXPECT_EQ(shown.view.hoveredTile()->id, "file:0:b.mp3");
  EXPECT_TRUE(shown.view.tooltip().isVisible());
}

TEST(TreemapView, ClickHandsTheTileUnderThePointerToTheOwner) {
  ShownView shown(std::make_shared<const DiskScanResult>(test::sampleHomeScan()), 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
  QTest::mouseClick(&shown.view, Qt::LeftButton, {}, QPoint(40, 60));
  QTest::mouseClick(&shown.view, Qt::LeftButton, {}, QPoint(40, 10));
  QTest::mouseClick(&shown.view, Qt::RightButton, {}, QPoint(40, 10));
  ASSERT_EQ(shown.clicked.size(), 2u);
  EXPECT_EQ(shown.clicked[0].id, "f2");
  EXPECT_EQ(shown.clicked[0].folderIndex(), 2);
  EXPECT_EQ(shown.clicked[1].id, "f1");

  // A map with nothing on it: a click does nothing.
  ShownView empty(std::make_shared<const DiskScanResult>());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&empty.view));
  QTest::mouseClick(&empty.view, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(empty.clicked.empty());
}

TEST(TreemapView, PaintsKindColoursHighlightFadeAndFrost) {
  struct Case {
    const char* name;
    bool stale;
    std::optional<FileKind> highlight;
    double opacity;
  };
  const Case cases[] = {
      {"plain", false, {}, 1},
      {"its kind highlighted", false, FileKind::photos, 1},
      {"another kind highlighted", false, FileKind::music, 0.25},
      {"stale", true, {}, 1},
  };
  const QColor background(Qt::black);
  for (const Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + test::appearanceName(appearance));
      ShownView shown(twoFiles(c.stale), 0);
      shown.view.setHighlight(c.highlight);
      const QImage image = test::renderOver(shown.view, background);
      QColor expected = test::blend(fileKindColor(FileKind::photos, appearance), c.opacity, background);
      if (c.stale)
        expected = appearance == Appearance::dark ? test::blend(zpBackground.resolved(appearance), 0.35, expected)
                                                  : test::blend(Qt::white, 0.45, expected);
      EXPECT_TRUE(test::colorNear(test::pixel(image, 180, 200), expected, 2));
      // The inset leaves the tile's outermost point unpainted.
      EXPECT_TRUE(test::colorNear(test::pixel(image, 180, 0), background, 0));
    }
  }
  test::useAppearance(Appearance::light);
}

TEST(TreemapView, OneViewRepaintsItsFillsAfterEveryChangeButNotAfterAHover) {
  const QColor background(Qt::black);
  ShownView shown(twoFiles(), 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
  const auto photosPixel = [&] { return test::pixel(test::renderOver(shown.view, background), 180, 200); };
  const auto photos = [&](Appearance appearance, double opacity) {
    return test::blend(fileKindColor(FileKind::photos, appearance), opacity, background);
  };

  EXPECT_TRUE(test::colorNear(photosPixel(), photos(Appearance::light, 1), 2));
  shown.view.setHighlight(FileKind::music);
  EXPECT_TRUE(test::colorNear(photosPixel(), photos(Appearance::light, 0.25), 2));
  QTest::mouseMove(&shown.view, QPoint(180, 200));  // a hover keeps the fills
  EXPECT_TRUE(test::colorNear(photosPixel(), photos(Appearance::light, 0.25), 2));
  shown.view.setHighlight(std::nullopt);
  EXPECT_TRUE(test::colorNear(photosPixel(), photos(Appearance::light, 1), 2));

  test::useAppearance(Appearance::dark);
  EXPECT_TRUE(test::colorNear(photosPixel(), photos(Appearance::dark, 1), 2));
  test::useAppearance(Appearance::light);

  // Two years on, both files are stale and frosted.
  shown.view.setNow(utc(2027, 6, 15, 12));
  EXPECT_TRUE(test::colorNear(photosPixel(), test::blend(Qt::white, 0.45, photos(Appearance::light, 1)), 2));
  shown.view.resize(300, 180);  // a new size lays the tiles out anew
  EXPECT_TRUE(test::colorNear(test::pixel(test::renderOver(shown.view, background), 90, 100),
                              test::blend(Qt::white, 0.45, photos(Appearance::light, 1)), 2));
  EXPECT_TRUE(test::colorNear(
      test::pixel(test::renderOver(shown.view, background), 250, 100),
      test::blend(Qt::white, 0.45, test::blend(fileKindColor(FileKind::music, Appearance::light), 1, background)), 2));
}

TEST(TreemapView, PaintsAFadedFolderUnderItsInnerLevelAndOutlinesTheHoveredTile) {
  ScanBuilder b;
  const auto root = b.root("/r");
  b.otherFiles(b.folder(b.folder(root, "a"), "a1"), 1'000, FileKind::music, utc(2025, 6, 1));
  const QColor background(Qt::black);
  ShownView shown(std::make_shared<const DiskScanResult>(b.build()), root);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
  const QColor music = fileKindColor(FileKind::music, Appearance::light);

  QImage image = test::renderOver(shown.view, background);
  // Right end of the label strip: the faded folder; inside the inner level: the child at full colour.
  EXPECT_TRUE(test::colorNear(test::pixel(image, 590, 10), test::blend(music, 0.18, background), 2));
  EXPECT_TRUE(
      test::colorNear(test::pixel(image, 300, 200), test::blend(music, 1, test::blend(music, 0.18, background)), 2));

  QTest::mouseMove(&shown.view, QPoint(300, 200));
  ASSERT_EQ(shown.view.hoveredTile()->id, "f2");
  image = test::renderOver(shown.view, background);
  // The child fills (3, 20, 594, 337); inset by 1 its shape starts at x 4, where the outline lies.
  EXPECT_TRUE(test::colorNear(test::pixel(image, 4, 200), zpText.resolved(Appearance::light), 40));
  EXPECT_TRUE(test::colorNear(test::pixel(image, 300, 200), test::blend(music, 1, background), 2));
}

}  // namespace
}  // namespace zephalt
