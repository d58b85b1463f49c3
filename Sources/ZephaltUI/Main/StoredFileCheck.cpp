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

StoredFileCheck::StoredFileCheck(const std::filesystem::path& root)
    : root_(root), rootFolder_(::open(root.c_str(), folderFlags)) {}

bool StoredFileCheck::isUnchanged(const CatalogFile& file) {
  if (!rootFolder_.isOpen() || !joinRelativePath(root_, file.relativePath)) return false;
  // Accepted by joinRelativePath: relative, components neither empty nor "." nor "..", no NUL.
  std::vector<std::string_view> components;
  const std::string_view path = file.relativePath;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  const std::string name(components.back());
  components.pop_back();
  const int folder = openFolder(components);
  if (folder < 0) return false;
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(status.st_mode) && status.st_size == file.size &&
         CatalogDates::truncate(modificationDate(status)) == file.modified;
}

int StoredFileCheck::openFolder(const std::vector<std::string_view>& components) {
  std::size_t kept = 0;
  while (kept < openPath_.size() && kept < components.size() && openPath_[kept].name == components[kept]) ++kept;
  openPath_.resize(kept);
  for (; kept < components.size(); ++kept) {
    const int parent = kept == 0 ? rootFolder_.get() : openPath_.back().handle.get();
    const std::string name(components[kept]);
    const int handle = ::openat(parent, name.c_str(), folderFlags | O_NOFOLLOW);
    if (handle < 0) return -1;  // missing, no folder, or a link
    openPath_.push_back({name, FileDescriptor(handle)});
  }
  return components.empty() ? rootFolder_.get() : openPath_.back().handle.get();
}

StoredFileTest storedFileTest(const std::filesystem::path& root) {
  return
      [check = std::make_shared<StoredFileCheck>(root)](const CatalogFile& file) { return check->isUnchanged(file); };
}

}  // namespace zephalt
