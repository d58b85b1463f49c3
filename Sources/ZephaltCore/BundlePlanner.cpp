#include "ZephaltCore/BundlePlanner.h"

#include <cstdio>

#include "ZephaltCore/PathOrder.h"
#include "ZephaltCore/ZipLayout.h"

namespace zephalt {

std::string_view toString(PlanMode mode) {
  switch (mode) {
    case PlanMode::smartBundling:
      return "smartBundling";
    case PlanMode::individual:
      return "individual";
  }
  return "";
}

std::optional<PlanMode> planModeFromString(std::string_view text) {
  for (const auto mode : {PlanMode::smartBundling, PlanMode::individual})
    if (toString(mode) == text) return mode;
  return std::nullopt;
}

ArchivePlan planArchive(std::vector<ScannedFile> files, PlanMode mode, std::int64_t smallFileCutoff,
                        std::int64_t maxBundleBytes, int maxFilesPerBundle) {
  sortByPath(files, [](const ScannedFile& file) -> std::string_view { return file.relativePath; });
  ArchivePlan plan{.mode = mode};
  switch (mode) {
    case PlanMode::individual:
      plan.individualFiles = std::move(files);
      return plan;
    case PlanMode::smartBundling:
      break;
  }
  BundlePlan current;
  const auto close = [&] {
    current.index = static_cast<int>(plan.bundles.size()) + 1;
    plan.bundles.push_back(std::move(current));
    current = BundlePlan{};
  };
  for (auto& file : files) {
    if (file.size >= smallFileCutoff) {
      plan.individualFiles.push_back(std::move(file));
      continue;
    }
    const bool full = current.dataBytes + file.size > maxBundleBytes ||
                      current.files.size() == static_cast<std::size_t>(maxFilesPerBundle);
    if (!current.files.empty() && full) close();
    current.dataBytes += file.size;
    current.files.push_back(std::move(file));
  }
  if (!current.files.empty()) close();
  return plan;
}

std::string bundleObjectKey(std::string_view archiveID, int index) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", index);
  return "archives/" + std::string(archiveID) + "/bundles/bundle-" + number + ".zip";
}

std::string fileObjectKey(std::string_view archiveID, std::string_view relativePath) {
  return "archives/" + std::string(archiveID) + "/files/" + std::string(relativePath);
}

std::vector<ObjectSpec> objects(const ArchivePlan& plan, std::string_view archiveID) {
  std::vector<ObjectSpec> specs;
  specs.reserve(plan.bundles.size() + plan.individualFiles.size());
  for (const auto& bundle : plan.bundles) {
    std::int64_t nameBytes = 0;
    for (const auto& file : bundle.files) nameBytes += static_cast<std::int64_t>(file.relativePath.size());
    const auto fileCount = static_cast<std::int64_t>(bundle.files.size());
    specs.push_back(
        {bundleObjectKey(archiveID, bundle.index), ZipLayout::estimatedSize(fileCount, nameBytes, bundle.dataBytes)});
  }
  for (const auto& file : plan.individualFiles)
    specs.push_back({fileObjectKey(archiveID, file.relativePath), file.size});
  return specs;
}

namespace {

constexpr auto bundlePlanMembers = std::tuple{
    jsonMember("dataBytes", &BundlePlan::dataBytes),
    jsonMember("files", &BundlePlan::files),
    jsonMember("index", &BundlePlan::index),
};

constexpr auto archivePlanMembers = std::tuple{
    jsonMember("bundles", &ArchivePlan::bundles),
    jsonMember("individualFiles", &ArchivePlan::individualFiles),
    enumJsonMember("mode", &ArchivePlan::mode, planModeFromString, "not a plan mode"),
};

}  // namespace

void writeJson(JsonWriter& writer, const BundlePlan& bundle, DateForm form) {
  writeJsonMembers(writer, bundle, form, bundlePlanMembers);
}

void writeJson(JsonWriter& writer, const ArchivePlan& plan, DateForm form) {
  writeJsonMembers(writer, plan, form, archivePlanMembers);
}

template <>
BundlePlan readJson<BundlePlan>(JsonReader& reader, DateForm form) {
  return readJsonMembers<BundlePlan>(reader, "BundlePlan", form, bundlePlanMembers);
}

template <>
ArchivePlan readJson<ArchivePlan>(JsonReader& reader, DateForm form) {
  return readJsonMembers<ArchivePlan>(reader, "ArchivePlan", form, archivePlanMembers);
}

}  // namespace zephalt
