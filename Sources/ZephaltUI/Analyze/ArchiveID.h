#pragma once

#include <string>

#include "ZephaltCore/Date.h"

namespace zephalt {

/// A fresh archive id for a folder opened at `now`: "yyyyMMdd-HHmmss" of `now` in UTC (Western
/// digits, 24-hour clock, whatever the user's zone and locale), "-", and the first six characters
/// of a new random UUID in lower case, such as "20260314-093005-3fa9c1". 22 characters that sort
/// by creation time; the archive keeps it everywhere (object keys, catalog file, queue record).
/// Two ids made in the same second differ in the suffix (but for a 1 in 16.7 million chance).
/// Any thread. Throws only when the kernel's random source fails.
std::string newArchiveID(Date now);

}  // namespace zephalt
