/*
 * Tests LatestValueRelay: values offered from a worker thread must reach the GUI thread as the
 * latest value only, no more often than the relay's interval, in order, and never once the context
 * object is destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "EventLoop.h"
#include "ZephaltUI/LatestValueRelay.h"

namespace zephalt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(LatestValueRelay, OffersMadeWhileTheGuiThreadIsBusyArriveAsOneApplyOfTheLast) {
  QObject context;
  std::vector<int> applied;
  const LatestValueRelay<int> relay(&context, 100ms, [&](const int& value) { applied.push_back(value); });
  // Joining before any event is processed puts all 10,000 offers ahead of the first apply.
  std::thread([&] {
    for (int value = 1; value <= 10'000; ++value) relay.offer(value);
  }).join();
  ASSERT_TRUE(test::processEventsUntil([&] { return !applied.empty(); }));
  // One more pass catches any second apply that would break the single-apply expectation.
  QCoreApplication::processEvents();
  EXPECT_EQ(applied, std::vector<int>{10'000});
}

TEST(LatestValueRelay, AStreamArrivesAFewTimesASecondInOrderEndingWithTheLast) {
  QObject context;
  std::vector<int> applied;
  std::vector<Clock::time_point> times;
  const LatestValueRelay<int> relay(&context, 100ms, [&](const int& value) {
    applied.push_back(value);
    times.push_back(Clock::now());
  });
  const auto start = Clock::now();
  std::jthread offering([&] {
    for (int value = 1; value <= 600; ++value) {
      relay.offer(value);
      std::this_thread::sleep_for(1ms);
    }
  });
  ASSERT_TRUE(test::processEventsUntil([&] { return !applied.empty() && applied.back() == 600; }));
  const auto elapsed = Clock::now() - start;
  // One apply per 100 ms window, plus two for the edges: 650 ms elapsed allows at most 6 + 2 = 8
  // applies.
  EXPECT_LE(applied.size(), static_cast<std::size_t>(elapsed / 100ms) + 2);
  EXPECT_TRUE(std::is_sorted(applied.begin(), applied.end()));
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 99ms);
}

TEST(LatestValueRelay, NothingArrivesOnceTheContextIsGone) {
  auto context = std::make_unique<QObject>();
  int applied = 0;
  const LatestValueRelay<int> relay(context.get(), 100ms, [&](const int&) { ++applied; });
  relay.offer(1);
  context.reset();
  relay.offer(2);
  QCoreApplication::processEvents();
  // Sleeping past the 100 ms interval lets any pending apply of 1 or 2 fall due before the last
  // pass.
  std::this_thread::sleep_for(150ms);
  QCoreApplication::processEvents();
  EXPECT_EQ(applied, 0);
}

}  // namespace
}  // namespace zephalt
