#pragma once

#include <QObject>

class QWidget;

namespace zephalt {

/// Keeps Tab going through a window's controls as the window reads: top to bottom, and left to
/// right along a row. Qt's Tab order is the order in which controls joined the window, so a
/// control made after the others (the row of an upload queued while the page shows, a list rebuilt
/// after a change) would come after every older control wherever it sits.
///
/// The order is that of the layouts: a widget's controls come in the order its layout (or
/// splitter) holds them, depth first through nested layouts and the widgets in them, and a
/// widget's children outside any layout (the viewport of a scroll area, a list's row widgets)
/// after those in it. Layouts place
/// widgets in that order from top to bottom and left to right, so it is the order on screen, and
/// unlike positions it also holds for a control that is hidden for now.
///
///   FocusOrder::keep(mainWindow);
///
/// GUI thread only.
class FocusOrder final : public QObject {
  Q_OBJECT
 public:
  /// Orders the Tab chain of `window` and of every window of its own under it (a sheet), and does
  /// it again, once per turn of the event loop, after widgets under it come or go or a layout of
  /// theirs changes. The tracker is a child of `window` and goes with it.
  static void keep(QWidget* window);

  /// Orders the Tab chain of the controls under `window` (not those of windows of their own under
  /// it) as its layouts place them. A control outside `window` keeps its place.
  static void arrange(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit FocusOrder(QWidget* window);

  /// Follows `widget` and every widget under it.
  void watch(QWidget* widget);
  /// Arranges every window under the tracked one at the next turn of the event loop.
  void arrangeLater();
  void arrangeAll();

  QWidget* window_;
  bool pending_ = false;
};

}  // namespace zephalt
