/*
 * Checks how AppSettings turn into JSON text and back. encodeSettings writes keys in alphabetical
 * order with two-space indents and " : " between key and value, and leaves out bucket and
 * cloudFrontDomain when they are unset. decodeSettings reads budgets as exact decimals, ignores
 * unknown keys and nulls, and falls back to all defaults on any value of the wrong type or range,
 * or on text that is not a single JSON object.
 */
#include <gtest/gtest.h>

#include "ZephaltUI/Store/AppSettings.h"

namespace zephalt {
namespace {

// Every field gets a non-default value, so the encoded text must show every key and the round trip
// compares all of them. Each call builds a fresh copy, so both sides of an equality are made the
// same way.
AppSettings fullSettings() {
  AppSettings settings;
  settings.amazonPathwayOn = true;
  settings.restoreDays = 7;
  settings.budgetUSD = Decimal("12.5");
  settings.setupComplete = true;
  settings.bucket = "zephalt-123456789012-ab12cd";
  settings.region = "eu-west-1";
  settings.cloudFrontDomain = "d111111abcdef8.cloudfront.net";
  settings.staleAfterMonths = 6;
  settings.minimumSuggestionBytes = 1'073'741'824;
  settings.findSpaceDrives = {"/media/ana/Backup", "/mnt/photos"};
  return settings;
}

TEST(AppSettings, DefaultsAreWrittenExactly) {
  // The unset bucket and cloudFrontDomain keys are absent rather than null, while the empty drive
  // list is still written as [].
  EXPECT_EQ(encodeSettings(AppSettings()), R"({
  "amazonPathwayOn" : false,
  "budgetUSD" : 5,
  "findSpaceDrives" : [],
  "minimumSuggestionBytes" : 524288000,
  "region" : "us-east-1",
  "restoreDays" : 3,
  "setupComplete" : false,
  "staleAfterMonths" : 12
})");
}

TEST(AppSettings, EveryFieldIsWrittenExactly) {
  // A non-empty drive list puts one path per line at a deeper indent and closes the bracket at the
  // key's indent.
  EXPECT_EQ(encodeSettings(fullSettings()), R"({
  "amazonPathwayOn" : true,
  "bucket" : "zephalt-123456789012-ab12cd",
  "budgetUSD" : 12.5,
  "cloudFrontDomain" : "d111111abcdef8.cloudfront.net",
  "findSpaceDrives" : [
    "/media/ana/Backup",
    "/mnt/photos"
  ],
  "minimumSuggestionBytes" : 1073741824,
  "region" : "eu-west-1",
  "restoreDays" : 7,
  "setupComplete" : true,
  "staleAfterMonths" : 6
})");
  // Decoding what was encoded must give back an equal value.
  EXPECT_EQ(decodeSettings(encodeSettings(fullSettings())), fullSettings());
}

TEST(AppSettings, BudgetsKeepEveryDigit) {
  for (const auto* text :
       {"0.1", "12.5", "5", "0", "-3.25", "0.000001", "99999999999999999999.99", "1234567890.123456789012345678"}) {
    AppSettings settings;
    settings.budgetUSD = Decimal(text);
    const auto encoded = encodeSettings(settings);
    // The search includes the trailing ",\n", so the number must end exactly where the given text
    // ends: "12.5" written as "12.50" fails, because "0," follows "12.5", and "1.25e1" fails too.
    EXPECT_NE(encoded.find(std::string("\"budgetUSD\" : ") + text + ",\n"), std::string::npos) << encoded;
    EXPECT_EQ(decodeSettings(encoded).budgetUSD, Decimal(text)) << text;
  }
  // Written by hand in other forms, numbers still read exactly.
  EXPECT_EQ(decodeSettings(R"({"budgetUSD": 1.50})").budgetUSD, Decimal("1.5"));
  // The exponent form is read exactly: 25e-1 is 25 × 10⁻¹, which is 2.5.
  EXPECT_EQ(decodeSettings(R"({"budgetUSD": 25e-1})").budgetUSD, Decimal("2.5"));
  // A value that a binary double cannot hold keeps all 17 digits instead of rounding to 0.3.
  EXPECT_EQ(decodeSettings(R"({"budgetUSD": 0.30000000000000004})").budgetUSD, Decimal("0.30000000000000004"));
}

TEST(AppSettings, LenientReading) {
  AppSettings seven;
  seven.restoreDays = 7;
  AppSettings withBucket;
  withBucket.bucket = "b";
  // 4294967296 is 2³², and 9223372036854775808 is 2⁶³, one past the largest signed 64-bit value.
  // Both count as wrong values and reset every field.
  const std::pair<const char*, AppSettings> cases[] = {
      {R"({})", AppSettings()},
      {R"({"restoreDays": 7})", seven},
      {R"({"restoreDays": 7.0})", seven},  // an integral number is an integer
      {R"({"restoreDays": 7, "unknown": [1, {"x": null}]})", seven},
      {R"({"restoreDays": 9, "restoreDays": 7})", seven},  // the last of a repeated key
      {R"({"restoreDays": 7, "region": null, "bucket": null, "budgetUSD": null, "findSpaceDrives": null})", seven},
      {R"({"bucket": "b", "cloudFrontDomain": null})", withBucket},
      // One wrong value resets every field, the valid ones included.
      {R"({"restoreDays": "7"})", AppSettings()},
      {R"({"bucket": "b", "restoreDays": 7.5})", AppSettings()},
      {R"({"bucket": "b", "region": 1})", AppSettings()},
      {R"({"bucket": "b", "budgetUSD": "5"})", AppSettings()},
      {R"({"bucket": "b", "findSpaceDrives": ["/a", 1]})", AppSettings()},
      {R"({"bucket": "b", "amazonPathwayOn": 1})", AppSettings()},
      {R"({"bucket": "b", "restoreDays": 4294967296})", AppSettings()},
      {R"({"bucket": "b", "minimumSuggestionBytes": 9223372036854775808})", AppSettings()},
      {R"({"bucket": "b", "budgetUSD": 1e999999999})", AppSettings()},
      // Not an object, not JSON, or more than one value.
      {R"([])", AppSettings()},
      {R"("settings")", AppSettings()},
      {R"()", AppSettings()},
      {R"({"bucket": "b")", AppSettings()},
      {R"({"bucket": "b"} {})", AppSettings()},
      {"{\"bucket\": \"\xff\"}", AppSettings()},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(decodeSettings(text), expected) << text;
}

}  // namespace
}  // namespace zephalt
