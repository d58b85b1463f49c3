#include "ZephaltUI/Analyze/AnalyzeEnvironment.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "ZephaltCore/AmazonPhotosCopier.h"
#include "ZephaltCore/VolumeProbe.h"

namespace zephalt {

namespace {

/// The number of components of a path ("/a/b" has three: "/", "a", "b").
std::size_t componentCount(const std::filesystem::path& path) {
  std::size_t count = 0;
  for (const auto& part : path) {
    if (!part.empty()) ++count;
  }
  return count;
}

bool existsWithoutFollowing(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

std::int64_t sumOfSizes(const std::vector<ScannedFile>& files) {
  std::int64_t sum = 0;
  for (const auto& file : files) sum += file.size;
  return sum;
}

std::filesystem::path currentHomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::string buffer(16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return "/";
  return found->pw_dir;
}

}  // namespace

std::optional<std::int64_t> freeSpaceOfNearestExistingFolder(const std::filesystem::path& folder) {
  std::filesystem::path path = folder.lexically_normal();
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();  // "a/b/" is "a/b"
  while (!existsWithoutFollowing(path) && componentCount(path) >= 2) path = path.parent_path();
  struct statvfs volume {};
  if (::statvfs(path.c_str(), &volume) != 0) return std::nullopt;
  const auto available = static_cast<unsigned long long>(volume.f_bavail) * volume.f_frsize;
  if (available > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(available);
}

AnalyzeEnvironment AnalyzeEnvironment::system() {
  AnalyzeEnvironment environment;
  environment.freeSpace = freeSpaceOfNearestExistingFolder;
  environment.volumeInfo = [](const std::filesystem::path& folder) { return probeVolume(folder); };
  environment.homeDirectory = currentHomeDirectory();
  environment.extraDiskBytes = [](const std::vector<ScannedFile>& files, const std::filesystem::path& root,
                                  const std::filesystem::path& target) -> std::int64_t {
    try {
      return extraDiskBytesForAmazonCopies(files, root, target);
    } catch (const std::exception&) {
      return sumOfSizes(files);
    }
  };
  environment.isUbiquitous = [](const std::filesystem::path&) { return false; };
  return environment;
}

}  // namespace zephalt
