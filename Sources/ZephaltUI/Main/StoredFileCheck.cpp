/*
 * Answers, for one catalog file at a time, whether it still sits under the archived root as a
 * regular file with its catalog size and truncated modification date. isUnchanged first checks
 * that the root handle still names the root's path (refreshRoot), then splits the relative path
 * into folder components and a file name. openFolder then yields a handle on the folder, reusing
 * the leading handles of the previous path that stillLeading confirms and opening the rest with
 * openat. The file is examined with fstatat against that handle, without following a link.
 */
#include "ZephaltUI/Main/StoredFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/Files.h"

namespace zephalt {

namespace {

// O_PATH: looking into a folder needs only the right to search it, as a plain lstat would.
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

StoredFileCheck::StoredFileCheck(const std::filesystem::path& root) : root_(root) { refreshRoot(); }

bool StoredFileCheck::isUnchanged(const CatalogFile& file) {
  // Only the success of joinRelativePath counts here, as the gate on the path's shape. A stale
  // root is reopened before any handle kept below it is trusted.
  if (!joinRelativePath(root_, file.relativePath) || !refreshRoot()) return false;
  // Accepted by joinRelativePath: relative, components neither empty nor "." nor "..", no NUL.
  std::vector<std::string_view> components;
  const std::string_view path = file.relativePath;
  // For "a/b/c.txt" this yields "a", "b", "c.txt", and start ends at size + 1. For "c.txt" there
  // is one component, so the folder list is empty and the root handle is used.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  // fstatat needs a NUL-terminated name, so the last component is copied out before it is popped.
  const std::string name(components.back());
  components.pop_back();
  const int folder = openFolder(components);
  if (folder < 0) return false;
  struct stat status {};
  // With AT_SYMLINK_NOFOLLOW, a link in the file's place is reported as a link, and S_ISREG below
  // then answers no.
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(status.st_mode) && status.st_size == file.size &&
         CatalogDates::truncate(modificationDate(status)) == file.modified;
}

bool StoredFileCheck::refreshRoot() {
  struct stat status {};
  // The path is looked up again with links followed, as the root was first opened; the same device
  // and inode means the handle is current.
  if (rootFolder_.isOpen() && ::stat(root_.c_str(), &status) == 0 && FolderIdentity::of(status) == rootIdentity_)
    return true;
  // The kept folder handles were opened below the old root, so they go before the root is
  // replaced.
  openPath_.clear();
  rootFolder_ = FileDescriptor(::open(root_.c_str(), folderFlags));
  if (rootFolder_.isOpen() && ::fstat(rootFolder_.get(), &status) == 0) {
    rootIdentity_ = FolderIdentity::of(status);
    return true;
  }
  // The handle is left closed, so the next call tries to open the root again.
  rootFolder_ = FileDescriptor();
  return false;
}

std::size_t StoredFileCheck::stillLeading(const std::vector<std::string_view>& components) const {
  std::size_t kept = 0;
  // A kept handle counts only while both its name matches the wanted component and that name,
  // looked up in its parent, still gives the same device and inode.
  for (; kept < openPath_.size() && kept < components.size() && openPath_[kept].name == components[kept]; ++kept) {
    const int parent = kept == 0 ? rootFolder_.get() : openPath_[kept - 1].handle.get();
    struct stat status {};
    if (::fstatat(parent, openPath_[kept].name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        FolderIdentity::of(status) != openPath_[kept].identity)
      break;  // renamed away, replaced, or gone: what the name leads to now is opened afresh
  }
  return kept;
}

int StoredFileCheck::openFolder(const std::vector<std::string_view>& components) {
  std::size_t kept = stillLeading(components);
  // Handles past the first mismatch are closed; stillLeading never returns more than
  // openPath_.size().
  openPath_.resize(kept);
  for (; kept < components.size(); ++kept) {
    const int parent = kept == 0 ? rootFolder_.get() : openPath_.back().handle.get();
    const std::string name(components[kept]);
    FileDescriptor handle(::openat(parent, name.c_str(), folderFlags | O_NOFOLLOW));
    struct stat status {};
    if (!handle.isOpen() || ::fstat(handle.get(), &status) != 0) return -1;  // missing, no folder, or a link
    openPath_.push_back({name, std::move(handle), FolderIdentity::of(status)});
  }
  // A file directly in the root has no folder components and is looked up in the root handle.
  return components.empty() ? rootFolder_.get() : openPath_.back().handle.get();
}

StoredFileTest storedFileTest(const std::filesystem::path& root) {
  // Holding the check through a shared_ptr makes the lambda copyable, as std::function needs, and
  // every copy shares one check and its open handles.
  return
      [check = std::make_shared<StoredFileCheck>(root)](const CatalogFile& file) { return check->isUnchanged(file); };
}

}  // namespace zephalt
