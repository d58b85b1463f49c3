#include "ZephaltUI/Analyze/ArchiveID.h"

#include <cstdio>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {

std::string newArchiveID(Date now) {
  const DateComponents utc = Calendar::utc().components(now);
  // printf's %d never uses the locale's digits, and the fields come from the UTC calendar, so
  // neither the zone nor the locale can change the text.
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-", utc.year, utc.month, utc.day, utc.hour, utc.minute,
                utc.second);
  std::string id = stamp;
  const std::string uuid = makeUUID();
  for (std::size_t i = 0; i < 6; ++i) {
    const char ch = uuid[i];
    id += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;  // ASCII only: no locale's case rules
  }
  return id;
}

}  // namespace zephalt
