#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "ZephaltCore/Date.h"

namespace zephalt {

/// Owns one open file descriptor and closes it when it goes away.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

struct CloseDirectory {
  void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

/// Owns one open folder listing and closes it (and its descriptor) when it goes away.
using DirectoryHandle = std::unique_ptr<DIR, CloseDirectory>;

/// A listing of the open folder descriptor `fd`, which it takes over either way: when the
/// listing cannot be made, `fd` is closed, the handle is null and errno says why.
inline DirectoryHandle listDirectory(int fd) {
  DirectoryHandle listing(::fdopendir(fd));
  if (!listing) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return listing;
}

/// The content modification time of a file's status, floored to the microsecond (also before
/// 1970), the precision of `Date`.
inline Date modificationDate(const struct stat& status) {
  using namespace std::chrono;
  return floor<microseconds>(sys_seconds{seconds{status.st_mtim.tv_sec}} + nanoseconds{status.st_mtim.tv_nsec});
}

}  // namespace zephalt
