#include "TabWalk.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>

#include "GalleryShots.h"
#include "WidgetTesting.h"
#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt::test {
namespace {

/// Device pixels per point of the walk's images.
constexpr int shotRatio = 2;
/// Room around a control that its focus may use (the ring reaches 3 past it) and that the shots
/// show of its surroundings.
constexpr int shotMargin = 10;
/// The least a focus must change at 3:1 or more to be made out: a line 2 points wide and 8 long.
constexpr int leastVisibleArea = (2 * shotRatio) * (8 * shotRatio);

/// The part of `window` where `widget` shows, with `shotMargin` around it: no parent cuts it off.
QRect shownArea(const QWidget& widget, const QWidget& window) {
  QRect area(widget.mapTo(&window, QPoint()), widget.size());
  for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &window;
       parent = parent->parentWidget())
    area &= QRect(parent->mapTo(&window, QPoint()), parent->size());
  if (area.isEmpty() || !widget.isVisible()) return {};
  return area.marginsAdded(QMargins(shotMargin, shotMargin, shotMargin, shotMargin)) & window.rect();
}

/// `area` of `window` as drawn now, over `background`.
QImage renderArea(QWidget& window, const QRect& area, const QColor& background) {
  QImage image(area.size() * shotRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(shotRatio);
  image.fill(background);
  window.render(&image, QPoint(), QRegion(area), QWidget::DrawChildren);
  image.setDevicePixelRatio(1);
  return image;
}

/// How much of `focused` differs from `unfocused`: at all, and at 3:1 or more.
struct FocusChange {
  int pixels = 0;
  int visible = 0;
};

FocusChange changeBetween(const QImage& focused, const QImage& unfocused) {
  FocusChange change;
  for (int y = 0; y < focused.height(); ++y)
    for (int x = 0; x < focused.width(); ++x) {
      const QColor with = focused.pixelColor(x, y);
      const QColor without = unfocused.pixelColor(x, y);
      if (with == without) continue;
      ++change.pixels;
      if (contrastRatio(with, without) >= 3) ++change.visible;
    }
  return change;
}

/// One stop of the walk for the shots: what the area around it looked like with the focus on it.
struct StopShot {
  QImage image;
  QString label;
};

/// Checks what the focus on `stop` shows in `window`, and returns the shot of it.
StopShot checkStop(QWidget& window, QWidget& stop, int number, const QColor& background) {
  const std::string name = "stop " + std::to_string(number) + ", " + stopName(stop);
  EXPECT_EQ(layoutFaults(window), std::vector<std::string>()) << "at " << name;
  const QRect area = shownArea(stop, window);
  if (area.isEmpty()) {
    ADD_FAILURE() << name << " takes the focus where it does not show";
    return {};
  }
  const QImage focused = renderArea(window, area, background);
  stop.clearFocus();
  const QImage unfocused = renderArea(window, area, background);
  stop.setFocus(Qt::TabFocusReason);
  const FocusChange change = changeBetween(focused, unfocused);
  EXPECT_GT(change.pixels, 0) << name << " takes the focus and shows nothing";
  if (change.pixels > 0) {
    EXPECT_GE(change.visible, leastVisibleArea) << name << " shows its focus at less than 3:1 (" << change.visible
                                                << " of " << change.pixels << " changed pixels at 3:1)";
  }
  return {focused, QString::number(number)};
}

/// The shots side by side in rows at most `width` device pixels wide, each under its label.
QImage contactSheet(const std::vector<StopShot>& shots, const QColor& background, const QColor& ink) {
  constexpr int width = 1800;
  constexpr int gap = 24;
  constexpr int labelHeight = 36;
  QFont font;
  font.setPixelSize(24);
  const QFontMetrics metrics(font);
  const auto cellWidth = [&](const StopShot& shot) {
    return std::max(shot.image.width(), metrics.horizontalAdvance(shot.label));
  };
  int x = 0;
  int y = 0;
  int rowHeight = 0;
  std::vector<QPoint> places;
  for (const StopShot& shot : shots) {
    if (x > 0 && x + cellWidth(shot) > width) {
      x = 0;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    places.emplace_back(x, y);
    x += cellWidth(shot) + gap;
    rowHeight = std::max(rowHeight, labelHeight + shot.image.height());
  }
  QImage sheet(width, std::max(1, y + rowHeight), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(background);
  QPainter painter(&sheet);
  painter.setFont(font);
  painter.setPen(ink);
  for (std::size_t i = 0; i < shots.size(); ++i) {
    painter.drawText(QRect(places[i], QSize(cellWidth(shots[i]), labelHeight)), Qt::AlignLeft | Qt::AlignVCenter,
                     shots[i].label);
    painter.drawImage(places[i] + QPoint(0, labelHeight), shots[i].image);
  }
  painter.end();
  sheet.setDevicePixelRatio(shotRatio);
  return sheet;
}

void dropFocusIn(QWidget& window) {
  if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && window.isAncestorOf(focused))
    focused->clearFocus();
}

/// Presses Tab in `window` from no focus until the focus comes back to the first control it
/// stopped on, and calls `visit` with each control in `window` it stops on. Leaves no focus there.
void forEachTabStop(QWidget& window, const std::function<void(QWidget&)>& visit) {
  dropFocusIn(window);
  const QWidget* first = nullptr;
  for (int press = 0; press < 300; ++press) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Tab);  // to the focus, or to the active window
    settleLayouts();
    QWidget* stop = QApplication::focusWidget();
    if (stop == nullptr || stop == first) break;
    if (first == nullptr) first = stop;
    if (window.isAncestorOf(stop)) visit(*stop);
  }
  dropFocusIn(window);
}

/// Where `widget` lies in `page` with every scroll area between them scrolled to its start, so
/// that widgets read in one order however far the walk scrolled.
QRect unscrolledPlace(const QWidget& widget, const QWidget& page) {
  QRect place(widget.mapTo(&page, QPoint()), widget.size());
  for (const QWidget* parent = widget.parentWidget(); parent != nullptr && parent != &page;
       parent = parent->parentWidget())
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent))
      place.translate(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
  return place;
}

/// Whether `first` lies wholly above `second`, or beside it on its left.
bool readsBefore(const QRect& first, const QRect& second) {
  if (first.bottom() < second.top()) return true;
  const bool sameLine = first.top() <= second.bottom() && second.top() <= first.bottom();
  return sameLine && first.right() < second.left();
}

}  // namespace

std::string stopName(const QWidget& widget) {
  std::string description = widget.metaObject()->className();
  QString text = widget.accessibleName();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button != nullptr && text.isEmpty())
    text = button->text();
  if (!widget.objectName().isEmpty() && text.isEmpty()) text = widget.objectName();
  if (!text.isEmpty()) description += " \"" + text.simplified().toStdString() + "\"";
  return description;
}

std::vector<QPointer<QWidget>> tabStops(QWidget& window) {
  std::vector<QPointer<QWidget>> stops;
  forEachTabStop(window, [&](QWidget& stop) { stops.emplace_back(&stop); });
  return stops;
}

void saveTabWalkShots(QWidget& window, const QString& name) {
  for (const Appearance appearance : bothAppearances) {
    useAppearance(appearance);
    settleLayouts();
    const QColor background = zpBackground.resolved(appearance);
    std::vector<StopShot> shots;
    std::vector<QPointer<QWidget>> stops;
    SCOPED_TRACE(appearanceName(appearance));
    forEachTabStop(window, [&](QWidget& stop) {
      stops.emplace_back(&stop);
      shots.push_back(checkStop(window, stop, static_cast<int>(shots.size()) + 1, background));
    });
    EXPECT_TRUE(inReadingOrder(stops, window));
    if (shots.empty()) shots.push_back({QImage(), QStringLiteral("Tab stops nowhere here")});
    const QImage sheet = contactSheet(shots, background, zpText.resolved(appearance));
    saveGalleryImage(window, sheet, name, appearance);
  }
  useAppearance(Appearance::light);
}

::testing::AssertionResult inReadingOrder(const std::vector<QPointer<QWidget>>& stops, const QWidget& page) {
  std::vector<std::pair<const QWidget*, QRect>> placed;
  for (const QPointer<QWidget>& stop : stops)
    if (stop && page.isAncestorOf(stop)) placed.emplace_back(stop, unscrolledPlace(*stop, page));
  for (std::size_t later = 1; later < placed.size(); ++later)
    for (std::size_t earlier = 0; earlier < later; ++earlier)
      if (readsBefore(placed[later].second, placed[earlier].second))
        return ::testing::AssertionFailure() << stopName(*placed[later].first) << " comes after "
                                             << stopName(*placed[earlier].first) << " but reads before it";
  return ::testing::AssertionSuccess();
}

}  // namespace zephalt::test
