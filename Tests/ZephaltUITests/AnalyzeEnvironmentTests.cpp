#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Support/TemporaryFolder.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/VolumeProbe.h"
#include "ZephaltUI/Analyze/AnalyzeEnvironment.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

std::int64_t availableBytes(const fs::path& path) {
  struct statvfs volume {};
  EXPECT_EQ(::statvfs(path.c_str(), &volume), 0);
  return static_cast<std::int64_t>(volume.f_bavail) * static_cast<std::int64_t>(volume.f_frsize);
}

TEST(AnalyzeEnvironment, FreeSpaceIsReadAtTheNearestExistingFolder) {
  test::TemporaryFolder temp;
  const auto missing = freeSpaceOfNearestExistingFolder(temp / "Pictures/Zephalt for Amazon Photos/");
  ASSERT_TRUE(missing.has_value());
  // Other programs write meanwhile; the same volume reads within a few megabytes.
  EXPECT_NEAR(static_cast<double>(*missing), static_cast<double>(availableBytes(temp.path())), 64e6);
  // /proc exists and is a volume of its own without free blocks.
  EXPECT_EQ(freeSpaceOfNearestExistingFolder("/proc/zephalt-missing/deeper"), 0);
  // A relative path whose every component is missing leaves nothing to ask.
  EXPECT_EQ(freeSpaceOfNearestExistingFolder("zephalt-missing-folder"), std::nullopt);
}

TEST(AnalyzeEnvironment, SystemProbes) {
  test::TemporaryFolder temp;
  const AnalyzeEnvironment system = AnalyzeEnvironment::system();
  EXPECT_FALSE(system.isUbiquitous(temp.path()));
  EXPECT_EQ(system.volumeInfo(temp.path()), probeVolume(temp.path()));
  const std::vector<ScannedFile> photos{{"a.jpg", 3, {}, false}, {"b.jpg", 4, {}, false}};
  // The size of copies from a folder that cannot be examined is every photo's full size.
  EXPECT_EQ(system.extraDiskBytes(photos, temp / "missing source", temp / "Amazon"), 7);
}

TEST(AnalyzeEnvironment, HomeIsTheEnvironmentsElseTheUserDatabases) {
  const char* saved = std::getenv("HOME");
  const std::optional<std::string> oldHome = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("HOME", "/home/someone else", 1);
  EXPECT_EQ(AnalyzeEnvironment::system().homeDirectory, fs::path("/home/someone else"));
  ::unsetenv("HOME");
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(AnalyzeEnvironment::system().homeDirectory, fs::path(entry->pw_dir));
  if (oldHome) ::setenv("HOME", oldHome->c_str(), 1);
}

}  // namespace
}  // namespace zephalt
