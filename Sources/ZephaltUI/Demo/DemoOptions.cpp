/*
 * Reads the demo command line. `hasFlag` and `option` walk the arguments in order and return the
 * first match. `requests()` combines them into one Requests, checking wizard pages and section ids
 * against the known lists, and only when "--demo" is present.
 */
#include "ZephaltUI/Demo/DemoOptions.h"

#include <algorithm>

namespace zephalt::Demo {

namespace {

/// `value` when `names` holds it.
std::optional<std::string> oneOf(const std::optional<std::string>& value, const auto& names) {
  // An absent value and a value outside `names` both give nullopt, so a caller can fall back with
  // value_or or leave the request absent.
  if (!value || std::ranges::find(names, *value) == names.end()) return std::nullopt;
  return value;
}

}  // namespace

bool hasFlag(std::string_view flag, const std::vector<std::string>& arguments) {
  return std::ranges::find(arguments, flag) != arguments.end();
}

bool isDemoMode(const std::vector<std::string>& arguments) { return hasFlag(demoSwitch, arguments); }

std::optional<std::string> option(std::string_view name, const std::vector<std::string>& arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == name) return std::string(bareValue);
    // The size check keeps `argument[name.size()]` in range. For "--demo-archive",
    // "--demo-archive=demo-phone" gives "demo-phone", while "--demo-archivex" fails the '=' test
    // and is skipped.
    if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=')
      return std::string(argument.substr(name.size() + 1));
  }
  return std::nullopt;
}

std::optional<Requests> requests(const std::vector<std::string>& arguments) {
  if (!isDemoMode(arguments)) return std::nullopt;
  Requests requests;
  if (const auto page = option(wizardOption, arguments))
    requests.wizardPage = oneOf(page, wizardPages).value_or(std::string(bareValue));
  requests.section = oneOf(option(sectionOption, arguments), sectionIDs);
  requests.analyze = hasFlag(analyzeOption, arguments);
  if (const auto archive = option(archiveOption, arguments))
    requests.openArchiveID = *archive == bareValue ? std::string(welcomeArchiveID) : *archive;
  // Checked after the archive option, so with both present the restore's archive replaces any
  // "--demo-archive" id.
  if (hasFlag(restoreOption, arguments)) {
    requests.openArchiveID = std::string(welcomeArchiveID);
    requests.restorePaths = std::set<std::string>{std::string(restoreFolder)};
  }
  return requests;
}

}  // namespace zephalt::Demo
