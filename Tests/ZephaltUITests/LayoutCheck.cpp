#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFocusFrame>
#include <QLabel>
#include <algorithm>

#include "ZephaltUI/Brand/AppMark.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/TapeLabel.h"
#include "ZephaltUI/FindSpace/SuggestionListCard.h"

namespace zephalt::test {
namespace {

QString textOf(const QWidget& widget) {
  if (const auto* text = qobject_cast<const BrandText*>(&widget)) return text->text();
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  if (const auto* tape = qobject_cast<const TapeLabel*>(&widget)) return tape->text();
  if (const auto* middle = qobject_cast<const MiddleElidedText*>(&widget)) return middle->text();
  return widget.accessibleName();
}

std::string sizeText(QSize size) { return std::to_string(size.width()) + "×" + std::to_string(size.height()); }

/// The widget's class, its text when it shows one, and its size.
std::string describe(const QWidget& widget) {
  std::string description = widget.metaObject()->className();
  QString text = textOf(widget).simplified();
  if (text.size() > 60) text = text.left(59) + u'…';
  if (!text.isEmpty()) description += " \"" + text.toStdString() + "\"";
  return description + " " + sizeText(widget.size());
}

/// The design asks these texts to shorten with "…" when they do not fit: the tape label of an
/// archive's name, and paths and names shortened in the middle.
bool mayShorten(const QWidget& widget) {
  if (qobject_cast<const TapeLabel*>(&widget) || qobject_cast<const MiddleElidedText*>(&widget)) return true;
  const auto* text = qobject_cast<const BrandText*>(&widget);
  return text != nullptr && text->flow() == TextFlow::oneLineMiddle;
}

/// A text on one line, painted by the widget itself, that shortens or clips when given less than
/// its natural size. A button that holds other widgets (a tick box, a choice card) is laid out
/// from them instead, and they are checked on their own.
bool showsOneLine(const QWidget& widget) {
  if (const auto* text = qobject_cast<const BrandText*>(&widget)) return text->flow() != TextFlow::wrap;
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) return !label->wordWrap();
  if (qobject_cast<const QAbstractButton*>(&widget) != nullptr)
    return widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
  return qobject_cast<const TapeLabel*>(&widget) != nullptr ||
         qobject_cast<const MiddleElidedText*>(&widget) != nullptr;
}

/// The welcome step lines its mark's square up with the text below, so the margin the mark keeps
/// for its shadow reaches past its slot on the leading and top edges, where Qt cuts it off: only
/// the faintest edge of a 12 % shadow cast downwards. (An exemption: the check cannot tell it from
/// a fault.)
bool mayOverhang(const QWidget& widget) { return qobject_cast<const AppMark*>(&widget) != nullptr; }

/// The scroll area whose viewport `widget` is, if it is one: its children scroll, and are clipped
/// by design.
const QAbstractScrollArea* areaOfViewport(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
  return area != nullptr && area->viewport() == widget ? area : nullptr;
}

class Checker {
 public:
  Checker(const QWidget& root, const std::vector<LayoutAllowance>& allowed) : root_(root), allowed_(allowed) {}

  std::vector<std::string> run() {
    visit(root_);
    return std::move(faults_);
  }

 private:
  void visit(const QWidget& widget) {
    if (&widget != &root_) check(widget);
    for (const QObject* child : widget.children()) {
      const auto* childWidget = qobject_cast<const QWidget*>(child);
      if (childWidget == nullptr || childWidget->isWindow() || !childWidget->isVisibleTo(&root_)) continue;
      visit(*childWidget);
    }
  }

  bool isAllowed(const QWidget& widget) const {
    return std::ranges::any_of(allowed_, [&](const LayoutAllowance& a) { return a.widget == &widget; });
  }

  void fault(const QWidget& widget, const std::string& what) { faults_.push_back(describe(widget) + ": " + what); }

  void check(const QWidget& widget) {
    if (isAllowed(widget)) return;
    checkPlace(widget);
    // Qt's own parts of a composite widget (a scroll area's viewport and bars) size themselves.
    if (widget.objectName().startsWith(QStringLiteral("qt_"))) return;
    const QSize size = widget.size();
    const QSizePolicy policy = widget.sizePolicy();
    const QSize minimum = widget.minimumSizeHint();
    const bool narrow = policy.horizontalPolicy() != QSizePolicy::Ignored && size.width() < minimum.width();
    if (widget.hasHeightForWidth()) {
      // Wrapping text, and whatever holds it, grows downwards as it narrows.
      const int needed = widget.heightForWidth(size.width());
      if (size.height() < needed)
        fault(widget, "cut off, a height of " + std::to_string(needed) + " shows it whole at this width");
    } else if (showsOneLine(widget) && !mayShorten(widget)) {
      const QSize natural = widget.sizeHint();
      if (size.width() < natural.width() || size.height() < natural.height())
        fault(widget, "shortened or clipped, its text needs " + sizeText(natural));
      return;
    } else if (policy.verticalPolicy() != QSizePolicy::Ignored && size.height() < minimum.height()) {
      fault(widget, "squeezed below its smallest size " + sizeText(minimum));
      return;
    }
    if (narrow) fault(widget, "squeezed below its smallest size " + sizeText(minimum));
  }

  void checkPlace(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    if (parent == nullptr) return;
    // A focus ring lies over the window or over a scroll area's viewport: what reaches past its
    // edge is not drawn.
    if (qobject_cast<const QFocusFrame*>(&widget) != nullptr) {
      if (!parent->rect().contains(widget.geometry())) fault(widget, "a focus ring cut off by " + describe(*parent));
      return;
    }
    if (const QAbstractScrollArea* area = areaOfViewport(parent)) {
      if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
          widget.geometry().right() > parent->width() - 1)
        fault(widget,
              "wider than the scroll area's " + std::to_string(parent->width()) + ", which does not scroll sideways");
      return;
    }
    // A widget of no size draws nothing, wherever it is.
    if (!widget.geometry().isEmpty() && !parent->rect().contains(widget.geometry()) && !mayOverhang(widget))
      fault(widget, "reaches outside its parent " + describe(*parent) + " at " + std::to_string(widget.x()) + "," +
                        std::to_string(widget.y()));
  }

  const QWidget& root_;
  const std::vector<LayoutAllowance>& allowed_;
  std::vector<std::string> faults_;
};

}  // namespace

std::vector<std::string> layoutFaults(const QWidget& root, const std::vector<LayoutAllowance>& allowed) {
  return Checker(root, allowed).run();
}

}  // namespace zephalt::test
