/*
 * Test and demo double of the Amazon Photos probe. It holds installed and running flags and two
 * call counters, each read or written under the one mutex. Only writeTestPhoto touches the disk,
 * making the folder and a fixed four-byte file. It takes no lock because folder_ is const.
 */
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"

namespace zephalt {

namespace fs = std::filesystem;

FakeAmazonPhotosHelper::FakeAmazonPhotosHelper(fs::path folder, bool installed, bool running)
    : folder_(std::move(folder)), installed_(installed), running_(running) {}

fs::path FakeAmazonPhotosHelper::writeTestPhoto() {
  // The throwing overload of create_directories: an existing folder passes, and a failure leaves
  // this call by exception.
  fs::create_directories(folder_);
  const fs::path photo = folder_ / "Zephalt test photo.jpg";
  // O_EXCL leaves a photo that is already there (or appears meanwhile) untouched.
  FileDescriptor fd(::open(photo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.isOpen()) {
    // errno is read straight after the failed open, before any other call can change it. An
    // existing photo's path is returned whatever that file holds.
    if (errno == EEXIST) return photo;
    throw std::system_error(errno, std::generic_category(), "cannot create " + photo.string());
  }
  // An empty JPEG: start-of-image directly followed by end-of-image.
  static constexpr char bytes[] = {'\xFF', '\xD8', '\xFF', '\xD9'};
  // A failed write throws; the file created above then stays in place.
  writeAll(fd.get(), std::string_view(bytes, sizeof bytes), "cannot write " + photo.string());
  return photo;
}

void FakeAmazonPhotosHelper::revealFolder() {
  std::lock_guard guard(lock_);
  // Only counts, so tests can check a reveal was asked for without a window opening.
  ++reveals_;
}

void FakeAmazonPhotosHelper::openAmazonApp() {
  std::lock_guard guard(lock_);
  ++appOpens_;
}

bool FakeAmazonPhotosHelper::installed() const {
  std::lock_guard guard(lock_);
  return installed_;
}

void FakeAmazonPhotosHelper::setInstalled(bool installed) {
  std::lock_guard guard(lock_);
  installed_ = installed;
}

bool FakeAmazonPhotosHelper::running() const {
  std::lock_guard guard(lock_);
  return running_;
}

void FakeAmazonPhotosHelper::setRunning(bool running) {
  std::lock_guard guard(lock_);
  running_ = running;
}

int FakeAmazonPhotosHelper::reveals() const {
  std::lock_guard guard(lock_);
  return reveals_;
}

int FakeAmazonPhotosHelper::appOpens() const {
  std::lock_guard guard(lock_);
  return appOpens_;
}

}  // namespace zephalt
