// The moment a window's first paint has been handled, for the start-up benchmarks.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace zephalt::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Notes the milliseconds from `start` to the end of `window`'s first paint (and the flush that
/// follows it), then quits the event loop unless told not to.
class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget& window, Clock::time_point start, bool quit = true) : start_(start), quit_(quit) {
    window.installEventFilter(this);
  }
  /// Negative until the first paint was handled.
  double milliseconds() const { return milliseconds_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // Measured once the paint event (and the flush that follows it) has run.
      QTimer::singleShot(0, this, [this] {
        milliseconds_ = msSince(start_);
        if (quit_) QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  Clock::time_point start_;
  bool quit_;
  bool seen_ = false;
  double milliseconds_ = -1;
};

}  // namespace zephalt::bench
