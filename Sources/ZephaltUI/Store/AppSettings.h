#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Decimal.h"

namespace zephalt {

/// The user's settings, kept in "settings.json" of the local store. A plain value: every field
/// has its default, so `AppSettings()` is what a new installation starts with. Compared field by
/// field.
struct AppSettings {
  /// Photos go to the Amazon Photos folder instead of cold storage.
  bool amazonPathwayOn = false;
  /// Days a thawed copy stays available.
  int restoreDays = 3;
  /// The monthly spending alert in US dollars.
  Decimal budgetUSD{5};
  /// The setup wizard has finished.
  bool setupComplete = false;
  /// The bucket's name, once setup has made it.
  std::optional<std::string> bucket;
  /// The AWS region.
  std::string region = "us-east-1";
  /// The download distribution's domain; absent when setup finished without CloudFront.
  std::optional<std::string> cloudFrontDomain;
  /// Find space: months without use after which a folder counts as stale.
  int staleAfterMonths = 12;
  /// Find space: the smallest folder that is suggested (500 MiB).
  std::int64_t minimumSuggestionBytes = 524'288'000;
  /// Find space: paths of the extra drives to scan.
  std::vector<std::string> findSpaceDrives;

  bool operator==(const AppSettings&) const = default;
};

/// The text of "settings.json": pretty-printed, keys sorted ("amazonPathwayOn", "bucket",
/// "budgetUSD", "cloudFrontDomain", "findSpaceDrives", "minimumSuggestionBytes", "region",
/// "restoreDays", "setupComplete", "staleAfterMonths"), "bucket" and "cloudFrontDomain" left out
/// while absent, "budgetUSD" a JSON number with exactly the decimal's digits. Throws
/// std::invalid_argument for a text that is not valid UTF-8 (JSON cannot carry it).
std::string encodeSettings(const AppSettings& settings);

/// Reads "settings.json" leniently; never fails. Each key may be absent or null, giving its
/// default; keys that are no setting are ignored. Anything else wrong gives `AppSettings()`
/// whole, valid keys included: text that is not JSON or not an object, or one value of the wrong
/// type (a string for "restoreDays", a number for "region", 7.5 or 2^40 for an integer; 7.0 is
/// the integer 7). A key given twice takes its last value.
AppSettings decodeSettings(std::string_view text);

/// The same reading, except that a text `decodeSettings` would replace by `AppSettings()` throws
/// (the JSON reader's syntax or shape error), so a caller can tell a damaged file from defaults.
AppSettings decodeSettingsOrThrow(std::string_view text);

}  // namespace zephalt
