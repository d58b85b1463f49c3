#include "ZephaltUI/Brand/FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/BrandPainting.h"

namespace zephalt {
namespace {

/// What a QFocusFrame asks its style about its place: it reaches FocusRing::reach past the
/// control on every side, and it lies above the control on the window (or on the viewport of the
/// scroll area the control is in) rather than on the control's own parent, where a parent's edge
/// would cut it off. It takes no mask: a band of the frame's edges would cut off the ring's rounded
/// corners, and it paints nothing over the control anyway.
class RingPlacement final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return FocusRing::reach;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_FocusFrame_AboveWidget) return 1;
    if (hint == SH_FocusFrame_Mask) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

/// The ring itself: QFocusFrame places it around the control and keeps it there; it only paints.
class RingFrame final : public QFocusFrame {
 public:
  RingFrame(QWidget* window, qreal cornerRadius) : QFocusFrame(window), cornerRadius_(cornerRadius) {
    auto* placement = new RingPlacement;
    placement->setParent(this);
    setStyle(placement);
  }

  void setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (widget() == nullptr) return;
    // The pen's middle runs half a line inside the ring's outer edge.
    const qreal middle = FocusRing::gap + FocusRing::lineWidth / 2;
    const qreal inset = FocusRing::reach - middle;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(zpPrimary.current(), FocusRing::lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius_ + middle));
  }

 private:
  qreal cornerRadius_;
};

/// Whether the user's last press was on the keyboard rather than a pointer. A focus the program
/// gives (a sheet opened with Space takes its first focus) shows the ring after a key and not
/// after a click, as a browser's :focus-visible does. Watches every event of the application.
class InputModality final : public QObject {
 public:
  static bool lastWasKeyboard() {
    static QPointer<InputModality> watcher;
    if (!watcher && qApp != nullptr) {
      watcher = new InputModality(qApp);
      qApp->installEventFilter(watcher);
    }
    return watcher && watcher->keyboard_;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        keyboard_ = true;
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::TouchBegin:
      case QEvent::TabletPress:
        keyboard_ = false;
        break;
      default:
        break;
    }
    return false;
  }

 private:
  using QObject::QObject;
  bool keyboard_ = false;
};

FocusRing* trackerOf(const QWidget* widget) {
  return widget == nullptr ? nullptr : widget->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

FocusRing::FocusRing(QWidget* widget) : QObject(widget), widget_(widget) {
  widget->installEventFilter(this);
  InputModality::lastWasKeyboard();  // watching from now on
}

// The ring lives on the window, not on the widget: it goes with its tracker.
FocusRing::~FocusRing() { delete ring_; }

FocusRing* FocusRing::follow(QWidget* widget) {
  FocusRing* tracker = trackerOf(widget);
  return tracker != nullptr ? tracker : new FocusRing(widget);
}

FocusRing* FocusRing::attach(QWidget* control, qreal cornerRadius, QWidget* outline) {
  FocusRing* tracker = follow(control);
  tracker->cornerRadius_ = cornerRadius;
  tracker->outline_ = outline;
  if (tracker->ring_) static_cast<RingFrame*>(tracker->ring_.data())->setCornerRadius(cornerRadius);
  tracker->placeRing();
  return tracker;
}

bool FocusRing::isShown(const QWidget* widget) {
  const FocusRing* tracker = trackerOf(widget);
  return tracker != nullptr && tracker->isShown();
}

void FocusRing::passFocus(const QWidget* from, QWidget* to) {
  const bool keyboard = isShown(from);
  to->setFocus(Qt::OtherFocusReason);
  if (!keyboard) return;
  // Outside an active window the focus arrives on activation, which keeps what this sets.
  FocusRing* tracker = follow(to);
  tracker->fromKeyboard_ = true;
  tracker->setShown(to->hasFocus());
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_ && event->type() == QEvent::FocusIn)
    focusIn(static_cast<QFocusEvent*>(event)->reason());
  else if (watched == widget_ && event->type() == QEvent::FocusOut)
    focusOut(static_cast<QFocusEvent*>(event)->reason());
  else if (watched == widget_ && event->type() == QEvent::MouseButtonPress)
    clicked();
  return QObject::eventFilter(watched, event);
}

void FocusRing::focusIn(Qt::FocusReason reason) {
  switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      fromKeyboard_ = true;
      break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
      // A focus that left with its window comes back as it left; a new window's first focus
      // follows the press that opened it.
      if (!awayWithWindow_) fromKeyboard_ = InputModality::lastWasKeyboard();
      break;
    case Qt::OtherFocusReason:
      fromKeyboard_ = InputModality::lastWasKeyboard();
      break;
    case Qt::MouseFocusReason:
    case Qt::MenuBarFocusReason:
    case Qt::NoFocusReason:
      fromKeyboard_ = false;
      break;
  }
  awayWithWindow_ = false;
  setShown(fromKeyboard_);
}

void FocusRing::clicked() {
  // A click on the control that already had the focus: the pointer took over.
  fromKeyboard_ = false;
  setShown(false);
}

void FocusRing::focusOut(Qt::FocusReason reason) {
  awayWithWindow_ = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
  if (!awayWithWindow_) fromKeyboard_ = false;
  setShown(false);
}

void FocusRing::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  placeRing();
  emit shownChanged(shown);
}

void FocusRing::placeRing() {
  // A control that is a window of its own has nothing around it to draw on.
  if (!cornerRadius_ || widget_->isWindow()) return;
  if (!shown_) {
    stopFollowingScrolling();
    if (ring_) ring_->setWidget(nullptr);
    return;
  }
  if (!ring_) ring_ = new RingFrame(widget_->window(), *cornerRadius_);
  ring_->setWidget(outline_ ? outline_.data() : widget_);
  followScrolling();
}

// MARK: Scrolling

// QFocusFrame hides a ring placed outside the viewport it lies on, and only moves it afterwards.
// Tab gives the control the focus before its scroll area scrolls it into view, so the ring would
// stay hidden on a control that now shows.
void FocusRing::followScrolling() {
  stopFollowingScrolling();
  for (QWidget* parent = widget_->parentWidget(); parent != nullptr && !parent->isWindow();
       parent = parent->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(parent);
    if (area == nullptr) continue;
    // The area's own handler, connected first, has moved the content (and the ring) by then.
    for (const QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
      scrolling_.push_back(connect(bar, &QScrollBar::valueChanged, this, &FocusRing::showRingInView));
  }
}

void FocusRing::stopFollowingScrolling() {
  for (const QMetaObject::Connection& connection : scrolling_) disconnect(connection);
  scrolling_.clear();
}

void FocusRing::showRingInView() {
  if (!ring_ || !shown_ || ring_->widget() == nullptr || !ring_->isHidden()) return;
  if (!ring_->parentWidget()->rect().intersects(ring_->geometry())) return;
  ring_->raise();
  ring_->show();
}

}  // namespace zephalt
