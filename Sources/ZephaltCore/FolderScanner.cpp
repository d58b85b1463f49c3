#include "ZephaltCore/FolderScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <system_error>
#include <utility>

#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/Encoding.h"
#include "ZephaltCore/PathOrder.h"
#include "ZephaltCore/PosixFile.h"

namespace zephalt {

namespace fs = std::filesystem;
using detail::ScanItem;

namespace detail {

namespace {

constexpr unsigned statxFields = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

Date modificationDate(const struct statx& status) {
  if ((status.stx_mask & STATX_MTIME) == 0) return Date{};
  // tv_nsec is never negative, so adding it floors also before 1970.
  const Date date{
      std::chrono::seconds{status.stx_mtime.tv_sec} +
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds{status.stx_mtime.tv_nsec})};
  return CatalogDates::truncate(date);
}

ScanItem examineFile(int folderFd, const char* name, const struct statx& status, const ReaderIdentity& reader) {
  // The bits settle nearly every file without a system call; only a "no" is worth the kernel's
  // own check, which knows about access lists and capabilities.
  if (!reader.bitsAllowReading(status.stx_mode, status.stx_uid, status.stx_gid) &&
      ::faccessat(folderFd, name, R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? ScanItem{ScanItem::Vanished{}} : ScanItem{ScanItem::Unreadable{}};
  const std::int64_t size = (status.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(status.stx_size) : 0;
  return {ScanItem::File{size, modificationDate(status)}};
}

ScanItem examineStatus(int folderFd, const char* name, bool mayRetry, const ReaderIdentity& reader);

/// Opens a listed folder. When it turns out to be something else now (replaced since it was
/// listed), it is examined afresh once; `mayRetry` keeps a pair of races from looping.
ScanItem openFolder(int folderFd, const char* name, bool mayRetry, const ReaderIdentity& reader) {
  const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return {ScanItem::Folder{fd}};
  if (errno == ENOENT) return {ScanItem::Vanished{}};
  if ((errno == ENOTDIR || errno == ELOOP) && mayRetry) return examineStatus(folderFd, name, false, reader);
  return {ScanItem::Unreadable{}};
}

/// Examines an item by its fresh status: the listing's type may be stale or unknown.
ScanItem examineStatus(int folderFd, const char* name, bool mayRetry, const ReaderIdentity& reader) {
  struct statx status {};
  if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxFields, &status) != 0)
    return errno == ENOENT ? ScanItem{ScanItem::Vanished{}} : ScanItem{ScanItem::Unreadable{}};
  const auto mode = status.stx_mode;
  if (S_ISLNK(mode)) return {ScanItem::Symlink{}};
  if (S_ISDIR(mode)) return openFolder(folderFd, name, mayRetry, reader);
  if (!S_ISREG(mode)) return {ScanItem::Ignored{}};
  return examineFile(folderFd, name, status, reader);
}

}  // namespace

ReaderIdentity ReaderIdentity::current() {
  ReaderIdentity identity{::geteuid(), ::getegid(), {}};
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) == count) identity.groups.assign(groups.begin(), groups.end());
  return identity;
}

bool ReaderIdentity::bitsAllowReading(unsigned mode, unsigned owner, unsigned group) const {
  // The kernel's order: the owner class alone decides for the owner, then the group class.
  if (owner == uid) return (mode & S_IRUSR) != 0;
  if (group == gid || std::find(groups.begin(), groups.end(), group) != groups.end()) return (mode & S_IRGRP) != 0;
  return (mode & S_IROTH) != 0;
}

ScanItem examineItem(int folderFd, const char* name, unsigned char direntType, const ReaderIdentity& reader) {
  switch (direntType) {
    case DT_LNK:
      return {ScanItem::Symlink{}};
    case DT_DIR:
      return openFolder(folderFd, name, true, reader);
    case DT_REG:
    case DT_UNKNOWN:
      return examineStatus(folderFd, name, false, reader);
    default:
      return {ScanItem::Ignored{}};
  }
}

}  // namespace detail

namespace {

/// One depth-first walk. Each open folder on the stack holds one descriptor, so the walk needs
/// as many descriptors as the tree is deep; a folder that cannot get one is skipped as
/// unreadable like any folder that cannot be opened.
class FolderWalk {
 public:
  explicit FolderWalk(std::stop_token stop) : stop_(std::move(stop)) {}

  /// Walks the folder `root`. A root that is no folder (or no longer there) holds nothing; one
  /// that cannot be opened or listed is itself the one unreadable item.
  void run(const fs::path& root) {
    rootPathBytes_ = root.native().size();
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && (errno == ENOTDIR || errno == ENOENT)) return;
    if (fd < 0 || !enter(fd, "")) return skip(rootName(root), SkipReason::unreadable);
    while (!stack_.empty()) {
      errno = 0;
      const dirent* entry = ::readdir(stack_.back().listing.get());
      if (entry != nullptr) {
        visit(*entry);
        continue;
      }
      if (errno != 0) {
        const auto& folder = stack_.back().relativePath;
        skip(folder.empty() ? rootName(root) : folder, SkipReason::unreadable);
      }
      stack_.pop_back();
    }
  }

  /// The name an unreadable root is listed under: like any item outside the root, its last
  /// path component.
  static std::string rootName(const fs::path& root) { return replacingInvalidUTF8(root.filename().native()); }

  ScanResult result(fs::path root) && {
    const auto pathOfFile = [](const ScannedFile& file) -> std::string_view { return file.relativePath; };
    const auto pathOfSkip = [](const SkippedFile& file) -> std::string_view { return file.relativePath; };
    sortByPath(files_, pathOfFile);
    sortByPath(skipped_, pathOfSkip);
    std::int64_t total = 0;
    for (const auto& file : files_) total += file.size;
    return ScanResult{std::move(root), std::move(files_), std::move(skipped_), total};
  }

 private:
  struct Frame {
    DirectoryHandle listing;
    std::string relativePath;  ///< "" for the root
  };

  void skip(std::string relativePath, SkipReason reason) { skipped_.push_back({std::move(relativePath), reason}); }

  void visit(const dirent& entry) {
    const std::string_view name = entry.d_name;
    if (name == "." || name == "..") return;
    if ((++visited_ & 0xFF) == 0) throwIfCancelled(stop_);
    const auto& folder = stack_.back().relativePath;
    std::string path = folder.empty() ? std::string(name) : folder + "/" + std::string(name);
    if (!isValidUTF8(name)) return skip(replacingInvalidUTF8(path), SkipReason::unreadable);
    // The one name the desktop's file manager drops everywhere; nothing of it is recorded.
    const bool ignored = name == ".DS_Store";
    const auto item = detail::examineItem(::dirfd(stack_.back().listing.get()), entry.d_name, entry.d_type, reader_);
    if (const auto* folderItem = std::get_if<ScanItem::Folder>(&item.kind)) {
      if (!fitsPathLimit(path)) {
        ::close(folderItem->fd);
        return skip(std::move(path), SkipReason::unreadable);
      }
      if (!enter(folderItem->fd, path)) skip(std::move(path), SkipReason::unreadable);
      return;
    }
    if (ignored) return;
    if (const auto* file = std::get_if<ScanItem::File>(&item.kind)) {
      if (!fitsPathLimit(path)) return skip(std::move(path), SkipReason::unreadable);
      files_.push_back(ScannedFile{std::move(path), file->size, file->modified, false});
    } else if (std::holds_alternative<ScanItem::Symlink>(item.kind))
      skip(std::move(path), SkipReason::symlink);
    else if (std::holds_alternative<ScanItem::Unreadable>(item.kind))
      skip(std::move(path), SkipReason::unreadable);
  }

  /// Starts listing the open folder `fd` (taken over either way); false when it cannot be listed.
  bool enter(int fd, std::string path) {
    DirectoryHandle listing = listDirectory(fd);
    if (!listing) return false;
    stack_.push_back(Frame{std::move(listing), std::move(path)});
    return true;
  }

  /// Whether the item's full path (root, "/", relative path) is short enough for the system to
  /// open by path. The walk itself reaches deeper through folder descriptors, but the zip writer
  /// and the uploader open every listed file by its path below the root: an item they could not
  /// open is listed as unreadable here, so the plan, the bundles and the catalog agree.
  bool fitsPathLimit(const std::string& relativePath) const {
    return rootPathBytes_ + 1 + relativePath.size() < static_cast<std::size_t>(PATH_MAX);
  }

  std::stop_token stop_;
  const detail::ReaderIdentity reader_ = detail::ReaderIdentity::current();
  std::vector<Frame> stack_;
  std::vector<ScannedFile> files_;
  std::vector<SkippedFile> skipped_;
  std::uint64_t visited_ = 0;
  std::size_t rootPathBytes_ = 0;
};

}  // namespace

ScanResult scanFolder(const fs::path& folder, std::stop_token stop) {
  std::error_code error;
  fs::path root = fs::canonical(folder, error);
  // A root that is not there is no error of the scan: it simply holds nothing.
  if (error) {
    root = fs::absolute(folder, error).lexically_normal();
    if (!root.has_filename() && root.has_relative_path()) root = root.parent_path();
    return ScanResult{std::move(root), {}, {}, 0};
  }
  FolderWalk walk(std::move(stop));
  walk.run(root);
  return std::move(walk).result(root);
}

}  // namespace zephalt
