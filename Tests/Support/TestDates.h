#pragma once

#include <chrono>

#include "ZephaltCore/Date.h"

namespace zephalt::test {

/// The instant with these wall-clock fields in UTC; every field must lie in its usual range.
inline Date utc(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0, int micro = 0) {
  using namespace std::chrono;
  return Date{sys_days{year{y} / month{m} / day{d}}} + hours{h} + minutes{mi} + seconds{s} + microseconds{micro};
}

}  // namespace zephalt::test
