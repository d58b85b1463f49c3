#include "ZephaltCore/Files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "ZephaltCore/HugePages.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

void writeAll(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwErrno(what);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void writeFileAtomically(const fs::path& path, std::string_view bytes) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const fs::path temporary = folder / atomicWriteTemporaryName(path.filename().string());
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.get() < 0) throwErrno("cannot create " + temporary.string());
  try {
    writeAll(fd.get(), bytes, "cannot write " + temporary.string());
    if (::fsync(fd.get()) != 0) throwErrno("cannot flush " + temporary.string());
    if (::close(fd.release()) != 0) throwErrno("cannot close " + temporary.string());
    if (::rename(temporary.c_str(), path.c_str()) != 0) throwErrno("cannot replace " + path.string());
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // Make the rename itself durable.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

namespace {

constexpr std::string_view temporaryPrefix = ".";
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t uuidLength = 36;

/// Whether `text` has the form `makeUUID` gives: upper-case hex digits in groups of 8-4-4-4-12.
bool isUUIDText(std::string_view text) {
  if (text.size() != uuidLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

std::string atomicWriteTemporaryName(std::string_view fileName) {
  return std::string(temporaryPrefix) + std::string(fileName) + "." + makeUUID() + std::string(temporarySuffix);
}

std::optional<std::string> atomicWriteTarget(std::string_view name) {
  // "." target "." UUID ".tmp", with a target of at least one character.
  const std::size_t fixed = temporaryPrefix.size() + 1 + uuidLength + temporarySuffix.size();
  if (name.size() <= fixed || !name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix))
    return std::nullopt;
  const auto beforeSuffix = name.substr(0, name.size() - temporarySuffix.size());
  if (!isUUIDText(beforeSuffix.substr(beforeSuffix.size() - uuidLength))) return std::nullopt;
  const auto withDot = beforeSuffix.substr(0, beforeSuffix.size() - uuidLength);
  if (!withDot.ends_with('.')) return std::nullopt;
  return std::string(withDot.substr(temporaryPrefix.size(), withDot.size() - temporaryPrefix.size() - 1));
}

std::string readFileContents(const fs::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throwErrno("cannot open " + path.string());
  return readAll(fd.get(), "cannot read " + path.string());
}

std::string readAll(int fd, const std::string& what, std::size_t maxBytes) {
  // Read straight into a buffer of the file's size, so a large catalog is neither copied in
  // pieces nor moved while it grows; a file that changes size meanwhile is still read whole.
  struct stat status {};
  std::size_t expected = 0;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) expected = static_cast<std::size_t>(status.st_size);
  if (expected > maxBytes) {
    errno = EFBIG;
    throwErrno(what);
  }
  // One byte more than the limit allows tells a file at the limit from a larger one.
  const std::size_t ceiling = maxBytes == std::numeric_limits<std::size_t>::max() ? maxBytes : maxBytes + 1;
  const std::size_t initial = std::min(expected, ceiling - 1) + 1;
  std::string content;
  content.reserve(initial);
  adviseHugePages(content.data(), content.capacity());  // a large catalog fills it once
  content.resize(initial);
  std::size_t size = 0;
  for (;;) {
    if (size == content.size()) {
      if (size > maxBytes) {
        errno = EFBIG;
        throwErrno(what);
      }
      content.resize(std::min(content.size() * 2, ceiling));
    }
    const ssize_t got = ::read(fd, content.data() + size, content.size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      throwErrno(what);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  content.resize(size);
  return content;
}

FileDescriptor openRegularFile(const fs::path& path, FollowLinks links) {
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == FollowLinks::no ? O_NOFOLLOW : 0);
  FileDescriptor fd(::open(path.c_str(), flags));
  if (!fd.isOpen()) throwErrno("cannot open " + path.string());
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) throwErrno("cannot examine " + path.string());
  if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    throwErrno("not a regular file: " + path.string());
  }
  return fd;
}

std::string readRegularFile(const fs::path& path, std::uint64_t maxBytes, FollowLinks links) {
  const FileDescriptor fd = openRegularFile(path, links);
  const auto limit =
      static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, std::numeric_limits<std::size_t>::max()));
  return readAll(fd.get(), "cannot read " + path.string(), limit);
}

MoveOutcome moveWithoutReplacing(const fs::path& from, const fs::path& to) {
  return moveWithoutReplacingAt(AT_FDCWD, from.string(), AT_FDCWD, to.string());
}

MoveOutcome moveWithoutReplacingAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::syscall(SYS_renameat2, fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
    return MoveOutcome::moved;
  if (errno == EEXIST) return MoveOutcome::targetExists;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throwErrno("cannot move " + from);
  // The file system has no RENAME_NOREPLACE: link fails when the target exists, which is the check.
  // Flags 0: a link at `from` is moved as the link, never followed.
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) {
    if (errno == EEXIST) return MoveOutcome::targetExists;
    throwErrno("cannot move " + from);
  }
  ::unlinkat(fromFolder, from.c_str(), 0);
  return MoveOutcome::moved;
}

FileDescriptor openFolderBeneath(int base, std::string_view relative, bool create) {
  FileDescriptor current(::openat(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current.isOpen()) throwErrno("cannot open the folder");
  if (relative.empty()) return current;
  if (!joinRelativePath({}, relative)) throw std::invalid_argument("not a relative path: " + std::string(relative));
  std::size_t start = 0;
  while (start <= relative.size()) {
    const auto end = std::min(relative.find('/', start), relative.size());
    const std::string component(relative.substr(start, end - start));
    const std::string walked(relative.substr(0, end));
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(current.get(), component.c_str(), flags);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST: someone made it meanwhile; the open below judges what it is.
      if (::mkdirat(current.get(), component.c_str(), 0777) != 0 && errno != EEXIST)
        throwErrno("cannot create " + walked);
      next = ::openat(current.get(), component.c_str(), flags);
    }
    if (next < 0) {
      // With O_DIRECTORY a link gives ENOTDIR (or ELOOP): look at the name itself to tell a link
      // from a file in the way.
      const int error = errno;
      struct stat status {};
      if ((error == ENOTDIR || error == ELOOP) &&
          ::fstatat(current.get(), component.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
        throw LinkInPathError(walked);
      errno = error;
      throwErrno("cannot open " + walked);
    }
    current = FileDescriptor(next);
    start = end + 1;
  }
  return current;
}

std::optional<fs::path> joinRelativePath(const fs::path& base, std::string_view relative) {
  if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path joined = base;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const auto end = std::min(relative.find('/', start), relative.size());
    const auto component = relative.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return std::nullopt;
    joined /= fs::path(std::string(component));
    start = end + 1;
  }
  return joined;
}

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

}  // namespace

bool isPrivateFolder(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

fs::path temporaryFolder() {
  std::error_code error;
  fs::path folder = fs::temp_directory_path(error);
  if (error || folder.empty()) return "/tmp";
  return folder;
}

std::optional<fs::path> userRuntimeFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && *runtime == '/' && isPrivateFolder(runtime))
    return fs::path(runtime);
  constexpr int perUserNames = 10;
  for (int n = 1; n <= perUserNames; ++n) {
    std::string name = "zephalt-" + std::to_string(::geteuid());
    if (n > 1) name += "-" + std::to_string(n);
    const fs::path folder = temporaryFolder() / name;
    // An existing entry is judged by the check that follows; a folder made here gets exactly 0700
    // whatever the umask took away.
    if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
    if (isPrivateFolder(folder)) return folder;
  }
  return std::nullopt;
}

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

}  // namespace zephalt
