// Renders the treemap of a small hand-made scan in both appearances (build/test/gallery/
// treemap-light.png and treemap-dark.png) for a person to look at: every root side by side, the
// home folder with its inner level and a tooltip, and one folder with a kind highlighted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "GalleryShots.h"
#include "TreemapFixtures.h"
#include "WidgetTesting.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/TreemapView.h"

namespace zephalt {
namespace {

class TreemapPage : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), zpBackground.current()); }
};

TreemapView* addMap(QVBoxLayout* layout, const QString& caption, std::shared_ptr<const DiskScanResult> scan,
                    std::optional<std::int64_t> folder, std::optional<FileKind> highlight = {}) {
  layout->addWidget(new BrandText(caption, ZPFont::caption(), zpTextSecondary));
  auto* map = new TreemapView(Calendar::utc());
  map->setScan(std::move(scan));
  map->setFolder(folder);
  map->setNow(test::sampleScanNow());
  map->setHighlight(highlight);
  map->setFixedHeight(360);
  layout->addWidget(map);
  return map;
}

TEST(TreemapGallery, SampleScanInBothAppearances) {
  const auto scan = std::make_shared<const DiskScanResult>(test::sampleHomeScan());
  for (const Appearance appearance : test::bothAppearances) {
    test::useAppearance(appearance);
    TreemapPage page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    addMap(layout, "Everything: both roots side by side", scan, std::nullopt);
    auto* hovered = addMap(layout, "The home folder, hovering a folder two levels down", scan, 0);
    addMap(layout, "Pictures, videos highlighted", scan, test::samplePictures, FileKind::videos);
    page.resize(808, 24 * 2 + 3 * (360 + 8 + 20));
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The page is taller than the offscreen screen, so the pointer is moved by an event sent to
    // the map rather than through the window.
    layout->activate();
    const QPointF point(120, 120);
    QMouseEvent move(QEvent::MouseMove, point, hovered->mapToGlobal(point), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(hovered, &move);
    ASSERT_TRUE(hovered->hoveredTile());
    test::saveGalleryImage(page, test::renderOver(page, Qt::magenta, 2), "treemap", appearance);
  }
  test::useAppearance(Appearance::light);
}

}  // namespace
}  // namespace zephalt
