/*
 * Implements the small helpers declared with the service values: the upload progress fraction, and
 * the name and title lookups for setup steps and restore tiers. Step names and titles both come
 * from one table indexed by the enumeration.
 */
#include "ZephaltUI/Services/Services.h"

#include <algorithm>

namespace zephalt {

double UploadProgressUI::fraction() const {
  // A total of 0 (or a negative total) reports done instead of dividing by zero. Otherwise 50 of
  // 200 gives 0.25, and 300 of 200 is capped at 1.0.
  if (bytesTotal < 1) return 1.0;
  return std::min(1.0, static_cast<double>(bytesDone) / static_cast<double>(bytesTotal));
}

namespace {

struct StepText {
  SetupStepUI step;
  std::string_view name;
  std::string_view title;
};

// Entries follow the enumeration's order because textOf indexes by the enum value; a moved entry
// would give a step another step's name and title.
constexpr std::array<StepText, 10> stepTexts{{
    {SetupStepUI::identity, "identity", "Checking your account"},
    {SetupStepUI::bucket, "bucket", "Making your private storage space"},
    {SetupStepUI::blockPublicAccess, "blockPublicAccess", "Locking it so only you can see it"},
    {SetupStepUI::encryption, "encryption", "Turning on encryption"},
    {SetupStepUI::lifecycle, "lifecycle", "Setting up automatic cleanup of unfinished uploads"},
    {SetupStepUI::bucketPolicy, "bucketPolicy", "Making sure nothing stored can be changed or erased"},
    {SetupStepUI::cloudFront, "cloudFront", "Setting up free downloads"},
    {SetupStepUI::budget, "budget", "Adding a spending alert"},
    {SetupStepUI::limitedUser, "limitedUser", "Creating a key just for this computer"},
    {SetupStepUI::accessKey, "accessKey", "Saving that key in your computer's keyring"},
}};

const StepText& textOf(SetupStepUI step) { return stepTexts[static_cast<std::size_t>(step)]; }

}  // namespace

std::string_view toString(SetupStepUI step) { return textOf(step).name; }

std::string_view title(SetupStepUI step) { return textOf(step).title; }

std::optional<SetupStepUI> setupStepUIFromString(std::string_view text) {
  // Linear scan with an exact, case-sensitive match on the name.
  for (const auto& entry : stepTexts) {
    if (entry.name == text) return entry.step;
  }
  return std::nullopt;
}

std::string_view toString(RestoreTierUI tier) {
  switch (tier) {
    case RestoreTierUI::economy:
      return "economy";
    case RestoreTierUI::standard:
      return "standard";
  }
  // Reached only with a value outside the enumeration.
  return "economy";
}

std::optional<RestoreTierUI> restoreTierUIFromString(std::string_view text) {
  // Matches through toString, so the tier names are spelled in one place only.
  for (auto tier : allRestoreTiersUI) {
    if (toString(tier) == text) return tier;
  }
  return std::nullopt;
}

}  // namespace zephalt
