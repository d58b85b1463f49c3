#include "GalleryShots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "WidgetTesting.h"
#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt::test {
namespace {

class Page : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), zpBackground.current()); }
};

}  // namespace

std::unique_ptr<QWidget> onPage(QWidget* content, int width, int margin) {
  auto page = std::make_unique<Page>();
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(margin, margin, margin, margin);
  column->addWidget(content);
  layOutAt(*page, width);
  return page;
}

void settleLayouts() {
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}

void saveGalleryShots(QWidget& widget, const QString& name, const std::vector<LayoutAllowance>& allowed) {
  settleLayouts();
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    if (widget.layout()) widget.layout()->activate();
    saveGalleryImage(widget, renderOver(widget, zpBackground.resolved(appearance), 2), name, appearance, allowed);
  }
  useAppearance(Appearance::light);
}

void saveWindowShots(QWidget& window, const QString& name, const std::vector<LayoutAllowance>& allowed) {
  settleLayouts();
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    settleLayouts();
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    saveGalleryImage(window, image, name, appearance, allowed);
  }
  useAppearance(Appearance::light);
}

void saveGalleryImage(const QWidget& shown, const QImage& image, const QString& name, Appearance appearance,
                      const std::vector<LayoutAllowance>& allowed) {
  const QDir folder(QStringLiteral(ZEPHALT_BINARY_DIR "/gallery"));
  ASSERT_TRUE(folder.mkpath("."));
  const QString shot = QStringLiteral("%1-%2").arg(name, appearanceName(appearance));
  const QString file = folder.filePath(shot + QStringLiteral(".png"));
  EXPECT_TRUE(image.save(file)) << qPrintable(file);
  EXPECT_EQ(layoutFaults(shown, allowed), std::vector<std::string>()) << "in " << qPrintable(shot);
}

}  // namespace zephalt::test
