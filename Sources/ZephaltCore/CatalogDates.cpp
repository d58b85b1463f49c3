#include "ZephaltCore/CatalogDates.h"

#include <cstdio>

#include "ZephaltCore/Calendar.h"

namespace zephalt::CatalogDates {

std::string string(Date date) {
  const auto c = Calendar::utc().components(floorToMilliseconds(date));
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", c.year, c.month, c.day, c.hour, c.minute,
                c.second, c.microsecond / 1000);
  return text;
}

Date truncate(Date date) { return floorToMilliseconds(date); }

std::optional<Date> date(std::string_view text) {
  // Only the one form with three fraction digits and "Z"; the general parser checks the rest.
  if (text.size() != 24 || text[19] != '.' || text[23] != 'Z') return std::nullopt;
  return dateFromISO8601(text);
}

}  // namespace zephalt::CatalogDates
