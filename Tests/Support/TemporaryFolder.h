#pragma once

#include <filesystem>

namespace zephalt::test {

/// A fresh empty folder under the system's temporary folder, removed with everything in it when
/// the object goes away.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

/// Writes `content` to `path`, creating missing folders.
void writeTextFile(const std::filesystem::path& path, std::string_view content);

/// The repository's folder of test data that the project did not write itself (Tests/Data: AWS's
/// published signing vectors and the like, each with its licence).
std::filesystem::path testData();

}  // namespace zephalt::test
