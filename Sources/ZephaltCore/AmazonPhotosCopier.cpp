#include "ZephaltCore/AmazonPhotosCopier.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PhotoRouting.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {

namespace fs = std::filesystem;

AmazonCopyError::AmazonCopyError(std::string relativePath)
    : std::runtime_error("photo changed since the scan: " + relativePath), relativePath_(std::move(relativePath)) {}

namespace {

[[noreturn]] void throwErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

fs::path inside(const fs::path& folder, const std::string& relativePath) {
  auto path = joinRelativePath(folder, relativePath);
  if (!path) throw std::invalid_argument("not a relative path inside the folder: " + relativePath);
  return *path;
}

void readWriteCopy(int from, int to, const fs::path& source) {
  std::vector<char> buffer(1 << 20);
  const std::string writeFailure = "cannot write the copy of " + source.string();
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwErrno("cannot read " + source.string());
    if (got == 0) return;
    writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)), writeFailure);
  }
}

/// Shares the bytes by reflink where the file system can, else lets the kernel copy them, else
/// copies them through a buffer.
void copyBytes(int from, int to, const fs::path& source) {
  if (::ioctl(to, FICLONE, from) == 0) return;
  for (bool copiedAny = false;;) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (copied > 0) {
      copiedAny = true;
      continue;
    }
    if (copied == 0) return;
    if (errno == EINTR) continue;
    const bool unsupported = errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
    if (unsupported && !copiedAny) return readWriteCopy(from, to, source);
    throwErrno("cannot copy " + source.string());
  }
}

/// Fills the open temporary file `to` with the photo, its permission bits and times, on disk;
/// returns the copy's size.
std::int64_t fillCopy(int from, int to, const fs::path& source) {
  struct stat status {};
  if (::fstat(from, &status) != 0) throwErrno(source.string());
  copyBytes(from, to, source);
  const timespec times[2] = {status.st_atim, status.st_mtim};
  if (::fchmod(to, status.st_mode & 0777) != 0 || ::futimens(to, times) != 0 || ::fsync(to) != 0)
    throwErrno("cannot finish the copy of " + source.string());
  if (::fstat(to, &status) != 0) throwErrno("cannot read the copy of " + source.string());
  return status.st_size;
}

/// Copies one photo to `target` through a hidden temporary file beside it, so the folder never
/// holds a partial photo: the copy is moved into place (never replacing anything) only once it
/// is complete and has the scanned size.
void copyPhoto(const ScannedFile& file, const fs::path& source, const fs::path& target) {
  FileDescriptor from;
  try {
    // A pipe or a device in the photo's place (a link to /dev/zero would fill the disk) is no
    // longer the photo that was scanned.
    from = openRegularFile(source, FollowLinks::yes);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::invalid_argument || error.code() == std::errc::is_a_directory)
      throw AmazonCopyError::fileChanged(file.relativePath);
    throw;
  }
  const fs::path temporary = target.parent_path() / (".zephalt-" + makeUUID() + ".part");
  FileDescriptor to(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!to.isOpen()) throwErrno("cannot create " + temporary.string());
  try {
    const std::int64_t copiedSize = fillCopy(from.get(), to.get(), source);
    if (::close(to.release()) != 0) throwErrno("cannot close " + temporary.string());
    if (copiedSize != file.size) throw AmazonCopyError::fileChanged(file.relativePath);
    if (moveWithoutReplacing(temporary, target) == MoveOutcome::targetExists)
      throw fs::filesystem_error("cannot copy a photo", source, target, std::make_error_code(std::errc::file_exists));
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

std::vector<std::string> namesInside(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

/// Whether the file system holding `place` can share bytes between files (reflink). Probed with
/// two unnamed temporary files, which leave nothing behind; any failure means no.
bool canShareBytes(const fs::path& place) {
  std::error_code ignored;
  const fs::path folder = fs::is_directory(place, ignored) ? place : place.parent_path();
  FileDescriptor a(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  FileDescriptor b(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!a.isOpen() || !b.isOpen() || ::write(a.get(), "probe", 5) != 5) return false;
  return ::ioctl(b.get(), FICLONE, a.get()) == 0;
}

dev_t fileSystemOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throwErrno(path.string());
  return status.st_dev;
}

}  // namespace

bool stillAsScanned(const ScannedFile& file, const fs::path& root) {
  const fs::path path = inside(root, file.relativePath);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throwErrno(path.string());
  }
  if (status.st_size != file.size || CatalogDates::truncate(modificationDate(status)) != file.modified)
    throw AmazonCopyError::fileChanged(file.relativePath);
  return true;
}

AmazonCopyResult copyPhotosForAmazon(const std::vector<ScannedFile>& files, const fs::path& root,
                                     const fs::path& folder, std::string_view archiveName, Date date,
                                     std::stop_token stop) {
  for (const ScannedFile& file : files) stillAsScanned(file, root);

  fs::create_directories(folder);
  AmazonCopyResult result;
  result.subfolder = amazonSubfolderName(archiveName, date, namesInside(folder), TimeZone::local());
  // A name is one folder below `folder`, whatever the archive is called.
  const fs::path subfolder = inside(folder, result.subfolder);
  if (result.subfolder.find('/') != std::string::npos)
    throw std::invalid_argument("not a folder name: " + result.subfolder);
  if (::mkdir(subfolder.c_str(), 0777) != 0) throwErrno("cannot create " + subfolder.string());

  for (const ScannedFile& file : files) {
    throwIfCancelled(stop);
    if (!stillAsScanned(file, root)) {
      result.skipped.push_back({file.relativePath, SkipReason::vanished});
      continue;
    }
    const fs::path target = inside(subfolder, file.relativePath);
    fs::create_directories(target.parent_path());
    copyPhoto(file, inside(root, file.relativePath), target);
    result.copied.push_back({file.relativePath, file.size, file.modified, result.subfolder + "/" + file.relativePath});
  }
  return result;
}

std::int64_t extraDiskBytesForAmazonCopies(const std::vector<ScannedFile>& files, const fs::path& root,
                                           const fs::path& folder) {
  fs::path place = folder;
  std::error_code ignored;
  while (!fs::exists(place, ignored) && place.has_relative_path()) place = place.parent_path();
  if (fileSystemOf(root) == fileSystemOf(place) && canShareBytes(place)) return 0;
  std::int64_t total = 0;
  for (const ScannedFile& file : files) total += file.size;
  return total;
}

}  // namespace zephalt
