#include "ZephaltUI/Brand/FocusOrder.h"

#include <QChildEvent>
#include <QLayout>
#include <QSplitter>
#include <QTimer>
#include <QWidget>
#include <unordered_set>
#include <vector>

namespace zephalt {
namespace {

/// Whether Tab can stop on `widget` itself (one with a focus proxy hands the focus on).
bool takesTab(const QWidget& widget) {
  return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.focusProxy() == nullptr;
}

void appendLayoutWidgets(const QLayout& layout, std::vector<QWidget*>& widgets) {
  for (int i = 0; i < layout.count(); ++i) {
    QLayoutItem* item = layout.itemAt(i);
    if (QWidget* widget = item->widget())
      widgets.push_back(widget);
    else if (const QLayout* inner = item->layout())
      appendLayoutWidgets(*inner, widgets);
  }
}

/// The child widgets of `parent`: those its layout (or splitter) holds, in their order, then the
/// others (the order of `children()` is that of stacking, which raising a widget changes).
std::vector<QWidget*> childrenInLayoutOrder(const QWidget& parent) {
  std::vector<QWidget*> children;
  if (const QLayout* layout = parent.layout()) appendLayoutWidgets(*layout, children);
  if (const auto* splitter = qobject_cast<const QSplitter*>(&parent))
    for (int i = 0; i < splitter->count(); ++i) children.push_back(splitter->widget(i));
  const std::unordered_set<QWidget*> laidOut(children.begin(), children.end());
  for (QObject* object : parent.children())
    if (auto* child = qobject_cast<QWidget*>(object); child != nullptr && !laidOut.contains(child))
      children.push_back(child);
  return children;
}

/// The controls under `widget` that Tab stops on, as its layouts place them; windows of their own
/// keep theirs.
void appendStops(QWidget& widget, std::vector<QWidget*>& stops) {
  if (takesTab(widget)) stops.push_back(&widget);
  for (QWidget* child : childrenInLayoutOrder(widget))
    if (!child->isWindow()) appendStops(*child, stops);
}

}  // namespace

FocusOrder::FocusOrder(QWidget* window) : QObject(window), window_(window) {}

void FocusOrder::keep(QWidget* window) {
  if (window->findChild<FocusOrder*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
  auto* order = new FocusOrder(window);
  order->watch(window);
  order->arrangeLater();
}

void FocusOrder::arrange(QWidget* window) {
  std::vector<QWidget*> stops;
  appendStops(*window, stops);
  if (stops.empty()) return;
  // Tab from no focus goes to the first control after the window in its chain, and setTabOrder
  // only puts a control after another: those ahead of the first move behind it first.
  const std::unordered_set<QWidget*> isStop(stops.begin(), stops.end());
  std::vector<QWidget*> ahead;
  for (QWidget* widget = window->nextInFocusChain(); widget != window && widget != stops.front();
       widget = widget->nextInFocusChain())
    if (isStop.contains(widget)) ahead.push_back(widget);
  for (QWidget* widget : ahead) QWidget::setTabOrder(stops.front(), widget);
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void FocusOrder::watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool FocusOrder::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watch(child);
      arrangeLater();
      break;
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
      arrangeLater();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void FocusOrder::arrangeLater() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, &FocusOrder::arrangeAll);
}

void FocusOrder::arrangeAll() {
  pending_ = false;
  arrange(window_);
  for (QWidget* widget : window_->findChildren<QWidget*>())
    if (widget->isWindow()) arrange(widget);
}

}  // namespace zephalt
