#include "ZephaltCore/ActivityLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ZephaltCore/PosixFile.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

/// The log file opened for appending, or no descriptor with errno set: a file made when missing, only a
/// regular file, never through a link at its own name, and without waiting (O_NONBLOCK) for a
/// named pipe's reader.
FileDescriptor openForAppending(const fs::path& file) {
  FileDescriptor fd(
      ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644));
  struct stat status {};
  if (fd.isOpen() && (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
    fd = FileDescriptor();
    errno = EINVAL;
  }
  return fd;
}

}  // namespace

ActivityLog::ActivityLog(std::optional<fs::path> file, std::int64_t maxBytes, Report report)
    : file_(std::move(file)), maxBytes_(maxBytes), report_(std::move(report)) {}

void ActivityLog::reportOnStandardError(std::string_view line) {
  std::fprintf(stderr, "zephalt: %.*s\n", static_cast<int>(line.size()), line.data());
}

ActivityLog& ActivityLog::shared() {
  static ActivityLog log;
  return log;
}

void ActivityLog::setFile(const fs::path& file) {
  std::lock_guard guard(lock_);
  file_ = file;
  reported_ = false;
}

fs::path ActivityLog::olderGeneration(const fs::path& file) {
  fs::path older = file;
  older.replace_extension("old.log");
  return older;
}

void ActivityLog::write(std::string_view message, Date date) noexcept {
  try {
    std::lock_guard guard(lock_);
    if (!file_) return;
    const fs::path& file = *file_;
    std::error_code ignored;
    fs::create_directories(file.parent_path(), ignored);

    // The size of the log itself: a link or anything but a regular file is never rotated.
    struct stat status {};
    if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::int64_t>(status.st_size) > maxBytes_) {
      const auto older = olderGeneration(file);
      fs::remove(older, ignored);
      fs::rename(file, older, ignored);
    }

    std::string line = iso8601Seconds(date);
    line += ' ';
    line += message;
    line += '\n';

    // O_APPEND keeps each line whole at the end of the file even if another process appends too.
    const FileDescriptor fd = openForAppending(file);
    if (!fd.isOpen()) {
      const int error = errno;
      if (!reported_ && report_) {
        reported_ = true;
        report_("cannot use the activity log " + file.string() + " (" + std::strerror(error) +
                "); going on without it");
      }
      return;
    }
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      const ssize_t written = ::write(fd.get(), data, left);
      if (written <= 0) break;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  } catch (...) {
    // Logging must never reach the caller, not even an allocation failure.
  }
}

}  // namespace zephalt
