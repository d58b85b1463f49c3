#include "ZephaltUI/Demo/DemoSample.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace zephalt::Demo {

namespace fs = std::filesystem;

namespace {

/// Adds `count` files named `prefix` + n + `suffix` for n from `first`, sized `size(n)`.
template <typename Size>
void addNumbered(std::vector<SampleFile>& files, const std::string& prefix, int first, int count,
                 const std::string& suffix, Size size) {
  for (int n = first; n < first + count; ++n) files.push_back({prefix + std::to_string(n) + suffix, size(n)});
}

/// Creates `path` empty and sets its length to `size`; false when any step fails.
bool makeSparseFile(const fs::path& path, std::int64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  return ::close(fd) == 0 && sized;
}

}  // namespace

std::vector<SampleFile> sampleFiles() {
  std::vector<SampleFile> files{
      {"Notes/packing list.pdf", 180'000},
      {"Drone/lake flyover 4K.mov", 40'802'189'312},  // 38 GiB
      {"Drone/canyon 4K.mov", 22'548'578'304},        // 21 GiB
  };
  addNumbered(files, "Beach/IMG_", 4101, 24, ".HEIC", [](int n) { return 3'109'000 + 9'000 * std::int64_t{n - 4101}; });
  addNumbered(files, "Beach/IMG_", 4201, 18, ".MOV",
              [](int n) { return 421'000'000 + 1'000'000 * std::int64_t{n - 4201}; });
  addNumbered(files, "Camping/IMG_", 5201, 30, ".JPG", [](int) { return std::int64_t{4'200'000}; });
  addNumbered(files, "Camping/clip ", 1, 9, ".mov", [](int) { return std::int64_t{900'000'000}; });
  return files;
}

fs::path makeSampleFolder(const fs::path& demoFolder) {
  const fs::path folder = demoFolder / sampleFolderName;
  fs::path madeParent;  // the files come grouped by folder, so each folder is made once
  for (const auto& file : sampleFiles()) {
    const fs::path path = folder / file.relativePath;
    if (path.parent_path() != madeParent) {
      std::error_code ignored;
      fs::create_directories(path.parent_path(), ignored);
      madeParent = path.parent_path();
    }
    makeSparseFile(path, file.size);
  }
  return folder;
}

}  // namespace zephalt::Demo
