#include "ZephaltUI/Brand/BrandScrollBars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {
namespace {

QString rgba(const QColor& color, qreal alpha) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

// A style sheet is the one way to restyle a scroll bar that every Qt style honours.
QString styleSheet() {
  const QColor thumb = zpTextSecondary.current();
  return QStringLiteral(
             "QScrollBar { background: transparent; border: none; margin: 0; }"
             "QScrollBar:vertical { width: 10px; }"
             "QScrollBar:horizontal { height: 10px; }"
             "QScrollBar::handle { background: %1; border-radius: 3px; }"
             "QScrollBar::handle:pressed { background: %2; }"
             "QScrollBar::handle:vertical { min-height: 28px; margin: 2px 2px 2px 2px; }"
             "QScrollBar::handle:horizontal { min-width: 28px; margin: 2px 2px 2px 2px; }"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
      .arg(rgba(thumb, 0.45), rgba(thumb, 0.7));
}

void restyle(QAbstractScrollArea& area) {
  const QString sheet = styleSheet();
  area.verticalScrollBar()->setStyleSheet(sheet);
  area.horizontalScrollBar()->setStyleSheet(sheet);
}

}  // namespace

void applyBrandScrollBars(QAbstractScrollArea& area) {
  restyle(area);
  QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, &area, [&area] { restyle(area); });
}

void setUpVerticalScrolling(QScrollArea& area) {
  area.setFrameShape(QFrame::NoFrame);
  area.setWidgetResizable(true);
  area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area.setFocusPolicy(Qt::NoFocus);
  applyBrandScrollBars(area);
  // Qt scrolls to the focus only for Tab from inside the area, not for Tab from the sidebar or a
  // focus the program gives.
  QObject::connect(qApp, &QApplication::focusChanged, &area, [&area](QWidget*, QWidget* now) {
    if (now == nullptr || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    if (area.widget() != nullptr && area.widget()->isAncestorOf(now)) area.ensureWidgetVisible(now);
  });
}

QScrollArea* makeVerticalScrollArea(QWidget* content) {
  auto* area = new QScrollArea;
  setUpVerticalScrolling(*area);
  area->setWidget(content);
  // setWidget turns the content's own fill on; both stay transparent over the owner's background.
  content->setAutoFillBackground(false);
  area->viewport()->setAutoFillBackground(false);
  return area;
}

}  // namespace zephalt
