// A million catalog files shaped like a home folder's archive, shared by the archive detail
// benchmarks.
#pragma once

#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Catalog.h"

namespace zephalt::bench {

inline constexpr int fileCount = 1'000'000;
inline constexpr const char* archiveID = "20240301-120000-abcdef";

template <std::size_t N>
inline const char* pick(std::mt19937_64& random, const std::array<const char*, N>& items) {
  return items[random() % N];
}

/// A million files shaped like a home folder's archive: a dozen top folders, two or three levels
/// of named and dated folders, leaf folders of 20 to 200 files named like camera files, documents
/// and source files, in mixed case with a few accented names; in bundles of 150 files.
inline ArchiveRecord homeFolderRecord() {
  static constexpr std::array tops{"Photos",       "Documents", "Music",        "Projects",
                                   "Videos",       "Desktop",   "Archive 2015", "Archive 2018",
                                   "Archive 2021", "Scans",     "Downloads",    "Café Notes"};
  static constexpr std::array words{"trip",   "Lisbon", "family",  "Report", "budget", "Invoice",   "draft",
                                    "Final",  "notes",  "meeting", "Summer", "winter", "Überblick", "résumé",
                                    "kids",   "garden", "house",   "Scan",   "letter", "contract",  "render",
                                    "backup", "export", "project", "alpha",  "Beta",   "release",   "Tax"};
  static constexpr std::array extensions{".jpg", ".JPG", ".heic", ".png", ".pdf", ".docx", ".txt",
                                         ".mp3", ".mov", ".cpp",  ".h",   ".md",  ".xlsx", ".zip"};
  std::mt19937_64 random(7);
  ArchiveRecord record;
  record.id = archiveID;
  record.name = "ana";
  record.sourcePath = "/home/ana";
  record.createdAt = Date{std::chrono::milliseconds{1'700'000'000'123}};
  record.status = ArchiveStatus::complete;
  record.files.reserve(fileCount);
  char text[256];
  int bundle = 1;
  int inBundle = 0;
  while (static_cast<int>(record.files.size()) < fileCount) {
    std::string folder = pick(random, tops);
    const int depth = 1 + static_cast<int>(random() % 3);
    for (int level = 0; level < depth; ++level) {
      if (random() % 2 == 0) {
        std::snprintf(text, sizeof text, "/%04d-%02d-%02d %s %s", 2005 + static_cast<int>(random() % 19),
                      1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28), pick(random, words),
                      pick(random, words));
      } else {
        std::snprintf(text, sizeof text, "/%s %d", pick(random, words), static_cast<int>(random() % 200));
      }
      folder += text;
    }
    const int files = 20 + static_cast<int>(random() % 181);
    for (int i = 0; i < files && static_cast<int>(record.files.size()) < fileCount; ++i) {
      if (random() % 5 < 2) {
        std::snprintf(text, sizeof text, "/IMG_%04d%s", static_cast<int>(random() % 10000), pick(random, extensions));
      } else {
        std::snprintf(text, sizeof text, "/%s %s %d%s", pick(random, words), pick(random, words),
                      static_cast<int>(random() % 100), pick(random, extensions));
      }
      const std::int64_t size = static_cast<std::int64_t>(random() % 8'000'000);
      const Date modified{
          std::chrono::milliseconds{1'600'000'000'000 + static_cast<std::int64_t>(random() % 1'000'000'000)}};
      if (++inBundle > 150) ++bundle, inBundle = 1;
      record.files.push_back(
          {folder + text, size, modified,
           StoredLocation::bundle(bundleObjectKey(archiveID, bundle), 70, size, static_cast<std::uint32_t>(random()))});
    }
  }
  for (int b = 1; b <= bundle; ++b)
    record.objects.push_back({bundleObjectKey(archiveID, b), 1'000'000'000, record.createdAt, false, std::nullopt});
  return record;
}

}  // namespace zephalt::bench
