#include "ZephaltUI/Store/AppSettings.h"

#include <tuple>

#include "ZephaltUI/Store/StoreJson.h"

namespace zephalt {

namespace {

// Every key of "settings.json", in the sorted order it is written in.
constexpr auto settingsMembers = std::tuple{
    jsonMember("amazonPathwayOn", &AppSettings::amazonPathwayOn),
    optionalJsonMember("bucket", &AppSettings::bucket),
    jsonMember("budgetUSD", &AppSettings::budgetUSD),
    optionalJsonMember("cloudFrontDomain", &AppSettings::cloudFrontDomain),
    jsonMember("findSpaceDrives", &AppSettings::findSpaceDrives),
    jsonMember("minimumSuggestionBytes", &AppSettings::minimumSuggestionBytes),
    jsonMember("region", &AppSettings::region),
    jsonMember("restoreDays", &AppSettings::restoreDays),
    jsonMember("setupComplete", &AppSettings::setupComplete),
    jsonMember("staleAfterMonths", &AppSettings::staleAfterMonths),
};

/// Reads the value of the setting named `key` into `settings`: null gives the default, any other
/// value must have the setting's type (else the reader throws). False for a key that is no
/// setting, whose value is then still to be consumed.
bool readSetting(JsonReader& reader, std::string_view key, AppSettings& settings) {
  return std::apply(
      [&](const auto&... member) {
        const auto readIfKey = [&](const auto& m) {
          if (key != m.key) return false;
          if (reader.skipNull())
            settings.*m.field = AppSettings().*m.field;
          else
            detail::readJsonMember(reader, m, settings, DateForm::secondsSince2001);
          return true;
        };
        return (readIfKey(member) || ...);
      },
      settingsMembers);
}

}  // namespace

std::string encodeSettings(const AppSettings& settings) {
  JsonWriter writer(JsonWriter::Style::pretty);
  writeJsonMembers(writer, settings, DateForm::secondsSince2001, settingsMembers);
  return writer.takeText();
}

AppSettings decodeSettingsOrThrow(std::string_view text) {
  JsonReader reader(text);
  AppSettings settings;
  reader.readObject("settings", [&](std::string_view key) {
    if (!readSetting(reader, key, settings)) reader.skipValue();
  });
  reader.expectEnd();
  return settings;
}

AppSettings decodeSettings(std::string_view text) {
  try {
    return decodeSettingsOrThrow(text);
  } catch (const std::exception&) {
    // One wrong value makes the whole file untrustworthy: every setting takes its default.
    return AppSettings();
  }
}

}  // namespace zephalt
