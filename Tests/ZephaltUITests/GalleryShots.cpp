#include "GalleryShots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include "WidgetTesting.h"
#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/FocusRing.h"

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

namespace {

/// Whether all of `widget` shows in `window`: no parent (a scroll area's viewport, say) cuts it.
bool wholeInView(const QWidget& widget, const QWidget& window) {
  const QRect rect(widget.mapTo(&window, QPoint()), widget.size());
  for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &window;
       parent = parent->parentWidget())
    if (!QRect(parent->mapTo(&window, QPoint()), parent->size()).contains(rect)) return false;
  return window.rect().contains(rect);
}

void dropFocus(QWidget& window) {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  window.setAttribute(Qt::WA_KeyboardFocusChange, false);
}

/// `window` with the focus on each control in turn as Tab moves it round the window: the area
/// around each that shows whole (with its ring's reach), rendered while it has the focus, laid over
/// `window` rendered without focus. Checks the layout at each stop.
QImage withEachFocused(QWidget& window, const QColor& background, const std::vector<LayoutAllowance>& allowed) {
  constexpr int ratio = 2;
  constexpr QMargins reach(FocusRing::reach, FocusRing::reach, FocusRing::reach, FocusRing::reach);
  dropFocus(window);
  QImage sheet = renderOver(window, background, ratio);
  sheet.setDevicePixelRatio(1);  // put together pixel by pixel
  QPainter painter(&sheet);
  int shown = 0;
  const QWidget* first = nullptr;
  for (int press = 0; press < 200; ++press) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);  // to the focus or the window
    QWidget* stop = QApplication::focusWidget();
    if (stop == nullptr || stop == first) break;
    if (first == nullptr) first = stop;
    if (!window.isAncestorOf(stop) || !wholeInView(*stop, window)) continue;
    const QRect around = QRect(stop->mapTo(&window, QPoint()), stop->size()).marginsAdded(reach);
    const QRect pixels(around.topLeft() * ratio, around.size() * ratio);
    QImage part = renderOver(window, background, ratio).copy(pixels);
    part.setDevicePixelRatio(1);
    painter.drawImage(pixels.topLeft(), part);
    ++shown;
    EXPECT_EQ(layoutFaults(window, allowed), std::vector<std::string>())
        << "with the focus on " << stop->metaObject()->className() << " " << qPrintable(stop->accessibleName());
  }
  painter.end();
  EXPECT_GT(shown, 0);
  dropFocus(window);
  sheet.setDevicePixelRatio(ratio);
  return sheet;
}

}  // namespace

void saveFocusShots(QWidget& window, const QString& name, const std::vector<LayoutAllowance>& allowed) {
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    settleLayouts();
    saveGalleryImage(window, withEachFocused(window, zpBackground.resolved(appearance), allowed), name, appearance,
                     allowed);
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
