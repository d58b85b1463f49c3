#pragma once

// A gate that holds workers at a chosen point of their work until the test opens it.

#include <condition_variable>
#include <memory>
#include <mutex>

namespace zephalt::test {

/// Holds the threads that wait at it until the test opens it; counts the threads that arrived.
/// Shared by owner, so a worker that outlives the test still finds it.
class Gate {
 public:
  /// Counts one arrival, then blocks until the gate is open.
  void pass() {
    std::unique_lock lock(mutex_);
    ++arrivals_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int arrivals_ = 0;
};

/// Opens a gate when it goes out of scope, so a failed assertion never leaves a worker blocked.
struct OpenAtEnd {
  std::shared_ptr<Gate> gate;
  ~OpenAtEnd() { gate->open(); }
};

}  // namespace zephalt::test
