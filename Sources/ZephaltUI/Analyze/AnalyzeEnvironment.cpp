/*
 * Builds the real analysis probes. The home folder is read once, when `system()` runs. The
 * disk-bytes probe turns any exception into the full size of every file.
 */
#include "ZephaltUI/Analyze/AnalyzeEnvironment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "ZephaltCore/AmazonPhotosCopier.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/VolumeProbe.h"

namespace zephalt {

namespace {

std::int64_t sumOfSizes(const std::vector<ScannedFile>& files) {
  std::int64_t sum = 0;
  for (const auto& file : files) sum += file.size;
  return sum;
}

std::filesystem::path currentHomeDirectory() {
  // A set but empty HOME falls through to the user database.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::string buffer(16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // The buffer holds the entry's strings. A lookup error or a missing entry yields "/".
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return "/";
  return found->pw_dir;
}

}  // namespace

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
      // Counts each file as fully copied: files of 3 and 5 bytes give 8.
      return sumOfSizes(files);
    }
  };
  environment.isUbiquitous = [](const std::filesystem::path&) { return false; };
  return environment;
}

}  // namespace zephalt
