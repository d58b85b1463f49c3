// Waiting, in a test, for what another thread does.
#pragma once

#include <chrono>
#include <thread>

namespace zephalt::test {

/// Waits up to 10 s for `condition`, looking every 5 ms; returns whether it came true.
template <typename Condition>
bool eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace zephalt::test
