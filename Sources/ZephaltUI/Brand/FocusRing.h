#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <vector>

class QFocusFrame;
class QKeyEvent;
class QWidget;

namespace zephalt {

/// Shows which control holds the keyboard focus, as the platform's own controls do: only while
/// the control holds a focus that reached it from the keyboard (Tab, Backtab or a shortcut), not
/// one it got from a click. A focus the program gives (a new window's first focus, `setFocus`, the
/// focus a window takes back when a sheet over it closes, the focus Qt hands on from a control that
/// is hidden or disabled) shows the ring when the user's last press was a key (a sheet opened with
/// Space, closed with Escape) and not when it was a click. The first key pressed where the focus
/// is shows it too (the window's first focus, which no press gave): the key acts there.
///
/// When the control that holds the focus goes away while its window stays (it, or a part of the
/// page around it, is hidden or disabled), the focus goes to its nearest neighbour on its page: the
/// next control in tab order, else the one before. A window is a page, and so is each pane of a
/// split view (the sidebar beside the page), so the focus never jumps to the sidebar.
///
/// `attach` draws the ring for the control: 2 wide in zpPrimary (resolved at paint time), 1 outside
/// the control's outline, its corners concentric with the control's own. The ring is a QFocusFrame
/// over the control's window (or over the viewport of the scroll area the control is in), raised
/// above its siblings and transparent to the mouse, that follows the control as it moves: the
/// control keeps its size and no parent of the control cuts the ring off. A control that the focus
/// reaches outside the visible part of its scroll area (before Tab scrolls it into view) shows its
/// ring as soon as a scroll brings it in. `follow` only tracks the state, for a widget that draws
/// its focus itself (a list marks its current row).
///
///   auto* pause = new QPushButton(tr("Pause"));
///   FocusRing::attach(pause, 8);
///
/// One tracker per widget: it is a child of the widget and goes with it, its ring too. GUI thread
/// only.
class FocusRing final : public QObject {
  Q_OBJECT
 public:
  static constexpr qreal lineWidth = 2;
  /// Space between the control's outline and the ring.
  static constexpr qreal gap = 1;
  /// How far the ring reaches beyond the control's rectangle on every side.
  static constexpr int reach = 3;

  /// Draws the ring whenever `control` shows keyboard focus, around the rectangle of `outline` with
  /// corners of `cornerRadius`: a part of the control that shows its shape (a tick box's square),
  /// or, when null, the control itself. A second call for the same control only changes the
  /// radius and the outline. Returns the control's tracker.
  static FocusRing* attach(QWidget* control, qreal cornerRadius, QWidget* outline = nullptr);
  /// Tracks whether `widget` shows keyboard focus, without drawing anything (see shownChanged).
  /// Returns the widget's tracker, the one `attach` made if it was called before.
  static FocusRing* follow(QWidget* widget);

  /// Whether `widget` holds the focus now and got it from the keyboard; false for a widget that
  /// no tracker follows.
  static bool isShown(const QWidget* widget);
  bool isShown() const { return shown_; }

  /// Gives `to` the focus from `from`, which is going away (a button that a new state hides),
  /// showing keyboard focus on `to` when `from` showed it or the last press was a key: a keyboard
  /// user keeps seeing where the next key acts.
  static void passFocus(const QWidget* from, QWidget* to);

  /// How many presses (keys, pointer buttons) the application has seen so far: two equal readings
  /// say the user pressed nothing in between, so a focus the program gave is still its own.
  static std::uint64_t presses();

  ~FocusRing() override;

 signals:
  /// The widget started or stopped showing keyboard focus.
  void shownChanged(bool shown);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit FocusRing(QWidget* widget);

  void focusIn(Qt::FocusReason reason);
  void focusOut(Qt::FocusReason reason);
  void clicked();
  void keyPressed(const QKeyEvent& event);
  void hidden();
  /// Gives the focus the widget held, or holds, to its nearest neighbour on its page (see above),
  /// with the ring when `showed`. Leaves it alone when the page holds no other control.
  void passToNeighbour(bool showed);
  /// The control after `going` in tab order on its page, else the one before; null for none.
  static QWidget* neighbourOf(const QWidget* going);
  /// Gives `to` the focus, showing it when `keyboard` or, as for any focus the program gives, when
  /// the last press was a key.
  static void giveFocus(QWidget* to, bool keyboard);
  void setShown(bool shown);
  void placeRing();
  void followScrolling();
  void stopFollowingScrolling();
  void showRingInView();

  QWidget* widget_;
  /// Whether the focus the widget holds came from the keyboard.
  bool fromKeyboard_ = false;
  bool shown_ = false;
  /// The ring's corner radius; none for a widget that is only followed.
  std::optional<qreal> cornerRadius_;
  /// The part of the widget the ring goes round; null for all of it.
  QPointer<QWidget> outline_;
  QPointer<QFocusFrame> ring_;
  /// The scroll bars of the scroll areas around the control, followed while the ring is placed.
  std::vector<QMetaObject::Connection> scrolling_;
};

}  // namespace zephalt
