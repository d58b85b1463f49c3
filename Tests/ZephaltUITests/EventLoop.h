#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>

namespace zephalt::test {

/// Handles GUI-thread events until `done()` holds or `limit` has passed; returns `done()`. How the
/// tests await what workers post back: no sleeps, the wait ends as soon as the result is in.
template <class Predicate>
bool processEventsUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return done();
}

}  // namespace zephalt::test
