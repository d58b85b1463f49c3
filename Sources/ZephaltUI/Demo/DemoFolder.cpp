#include "ZephaltUI/Demo/DemoFolder.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "ZephaltCore/Files.h"

namespace zephalt::Demo {

namespace fs = std::filesystem;

namespace {

/// A new folder that only this run knows, made by mkdtemp (mode 0700) in `parent`.
std::optional<fs::path> freshFolder(const fs::path& parent) {
  std::string pattern = (parent / "zephalt-demo-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return fs::path(pattern);
}

fs::path privateBase() {
  if (auto base = userRuntimeFolder()) return *base;
  // Every per-user name is taken by someone else: a folder for this run only.
  if (auto fresh = freshFolder(temporaryFolder())) return *fresh;
  if (auto fresh = freshFolder("/tmp")) return *fresh;
  // A path below a device: every attempt to make or delete something there fails with ENOTDIR,
  // and no one can plant anything in its place.
  return "/dev/null/zephalt-demo";
}

}  // namespace

Location locate() {
  fs::path base = privateBase();
  fs::path folder = base / folderName;
  return {std::move(base), std::move(folder)};
}

void removeFolder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace zephalt::Demo
