#pragma once

// Hands a stream of values from a worker to the GUI thread a few times a second, keeping only
// the latest: for progress reports, which may come hundreds of times a second.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "ZephaltUI/Worker.h"

namespace zephalt {

/// Carries the latest value `offer`ed on any thread to `apply` on the GUI thread, at most once
/// per `interval`: at most one delivery is queued on the GUI thread at a time, values offered
/// meanwhile replace the one waiting, and the last value offered always arrives (at most
/// `interval` after the one before it was applied). Nothing is applied once `context` is gone.
///
/// Made on the GUI thread; copies share one relay, so a worker's callback can hold one.
template <typename T>
class LatestValueRelay {
 public:
  LatestValueRelay(QObject* context, std::chrono::milliseconds interval, std::function<void(const T&)> apply)
      : state_(std::make_shared<State>(context, interval, std::move(apply))), poster_(context) {}

  /// Keeps `value` as the latest and, unless a delivery is queued already, queues one. Any thread.
  void offer(T value) const {
    {
      std::lock_guard lock(state_->mutex);
      state_->latest = std::move(value);
      if (std::exchange(state_->queued, true)) return;
    }
    poster_.post([state = state_] { deliver(state); });
  }

 private:
  using Clock = std::chrono::steady_clock;

  struct State {
    State(QObject* context, std::chrono::milliseconds interval, std::function<void(const T&)> apply)
        : context(context), interval(interval), apply(std::move(apply)) {}
    std::mutex mutex;
    std::optional<T> latest;  ///< guarded by `mutex`
    bool queued = false;      ///< guarded by `mutex`: a delivery is on its way to the GUI thread
    // GUI thread only:
    QPointer<QObject> context;
    const std::chrono::milliseconds interval;
    const std::function<void(const T&)> apply;
    Clock::time_point nextApply{};
  };

  /// On the GUI thread: applies the latest value now, or once `interval` has passed since the last.
  static void deliver(const std::shared_ptr<State>& state) {
    const auto now = Clock::now();
    if (now < state->nextApply) {
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(state->nextApply - now);
      QTimer::singleShot(wait, state->context.data(), [state] { deliver(state); });
      return;
    }
    std::optional<T> value;
    {
      std::lock_guard lock(state->mutex);
      value = std::exchange(state->latest, std::nullopt);
      state->queued = false;
    }
    state->nextApply = now + state->interval;
    if (value) state->apply(*value);
  }

  std::shared_ptr<State> state_;
  GuiPoster poster_;
};

}  // namespace zephalt
