#pragma once

#include <filesystem>
#include <mutex>

#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// The Amazon Photos probe of tests and demo mode: reports whatever it is told about the desktop
/// application, writes its test photo into its folder and counts the calls that would open a
/// window. Every member is safe from any thread; each takes the helper's own lock.
class FakeAmazonPhotosHelper final : public AmazonPhotosHelper {
 public:
  FakeAmazonPhotosHelper(std::filesystem::path folder, bool installed, bool running);

  std::filesystem::path folder() const override { return folder_; }
  bool isAmazonAppInstalled() override { return installed(); }
  bool isAmazonAppRunning() override { return running(); }

  /// Creates `folder` with every missing folder above it and, unless it exists already, writes
  /// the four bytes FF D8 FF D9 (an empty JPEG) to "Zephalt test photo.jpg" in it; returns that
  /// file's path. An existing file is left as it is. Throws the file system's errors.
  std::filesystem::path writeTestPhoto() override;
  /// Counts one reveal; opens nothing.
  void revealFolder() override;
  /// Counts one opening of the application; starts nothing.
  void openAmazonApp() override;

  bool installed() const;
  void setInstalled(bool installed);
  bool running() const;
  void setRunning(bool running);
  /// Calls of `revealFolder` so far.
  int reveals() const;
  /// Calls of `openAmazonApp` so far.
  int appOpens() const;

 private:
  const std::filesystem::path folder_;
  mutable std::mutex lock_;
  bool installed_;
  bool running_;
  int reveals_ = 0;
  int appOpens_ = 0;
};

}  // namespace zephalt
