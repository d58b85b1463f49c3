/*
 * Walks each root folder depth-first with an explicit stack and builds a flat vector of folder
 * nodes, in which every child is added after its parent; one backward pass then sums every
 * subtree. `scanDisk` creates a `DiskScanner` that runs once. `scanRoot` pops pending folders and
 * `readFolder` lists each one and stats its entries relative to the open directory. Subfolders
 * become nodes and are pushed onto the stack, packages are measured whole on the spot, and files
 * are counted into their own folder. Running counts of items, files and bytes drive cancellation
 * checks and progress reports, and `DiskScanResult::path` rebuilds a node's path by walking up its
 * parents.
 */
#include "ZephaltCore/DiskScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unordered_set>

#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/PathOrder.h"
#include "ZephaltCore/PathText.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltCore/TextCase.h"

namespace zephalt {

namespace {

namespace fs = std::filesystem;

// `countItem` checks the stop token at every 1,000th name it counts and reports progress at every
// 2,000th, whether the name is in an ordinary folder or inside a package.
constexpr std::int64_t cancelCheckInterval = 1'000;
constexpr std::int64_t progressInterval = 2'000;

// A root as the scan names it: trailing slashes dropped, except for "/" itself.
std::string rootPath(const fs::path& root) {
  // The loop below turns "/Users/x///" into "/Users/x" and "//" into "/". It stops at size 1, so
  // "/" keeps its one slash.
  std::string path = root.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The last path component; "/" for the file-system root.
std::string lastComponent(std::string_view path) {
  if (path == "/") return "/";
  // A path with no slash is returned whole, and "/Users/x" gives "x".
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The extension arrives already lowercased, so "Photos.PhotosLibrary" matches. A match makes
// `addSubfolder` measure the folder whole as one node.
bool isPackageExtension(std::string_view lowercasedExtension) {
  return lowercasedExtension == "app" || lowercasedExtension == "photoslibrary" ||
         lowercasedExtension == "imovielibrary" || lowercasedExtension == "fcpbundle";
}

// Device and inode together name one file; inode numbers alone can repeat across devices.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const noexcept {
    // The inode is multiplied by a fixed constant before the XOR with the device, so that equal
    // inodes on different devices land in different buckets.
    return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull ^
                                      static_cast<std::uint64_t>(id.device));
  }
};

// An open folder and the names in it ("." and ".." left out), or the errno of the failure.
struct Listing {
  // Owns the directory stream. Its descriptor is the base for `fstatat` in the callers, so the
  // stream must stay open while the names are statted.
  DirectoryHandle directory;
  std::vector<std::string> names;
  // 0 means the folder was listed in full. Any other value is an errno, which may have been set
  // after some names were already read.
  int error = 0;
};

// Lists a folder in one pass. `followLink` is only for roots: below them links are never followed,
// also not when a folder is replaced by a link between its stat and its opening.
Listing listFolder(const std::string& path, bool followLink) {
  Listing listing;
  // Below roots, O_NOFOLLOW makes the open fail rather than enter a link that replaced a folder
  // after its stat. O_DIRECTORY rejects anything that is not a folder.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    listing.error = errno;
    return listing;
  }
  listing.directory = listDirectory(fd);
  if (!listing.directory) {
    listing.error = errno;
    return listing;
  }
  for (;;) {
    // readdir returns null both at the end and on an error. Clearing errno before each call is
    // what lets the check after the loop tell the two apart.
    errno = 0;
    const dirent* entry = ::readdir(listing.directory.get());
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") listing.names.emplace_back(name);
  }
  if (errno != 0) listing.error = errno;
  return listing;
}

std::string listingFailure(int error) {
  // Permission errors get a short fixed text. Any other errno gets the system's own message for
  // it.
  if (error == EACCES || error == EPERM) return "No permission";
  return std::system_category().message(error);
}

// One walk over the roots; holds what the walk gathers. Used once, by `scanDisk`.
class DiskScanner {
 public:
  DiskScanner(const DiskScanOptions& options, const DiskScanProgressHandler& progress, std::stop_token stop)
      : options_(options), progress_(progress), stop_(std::move(stop)) {
    // Excluded folders are standardised once here, so testing each subfolder in `addSubfolder` is
    // a single set lookup on its standardised path.
    for (const auto& folder : options.excluded) excluded_.insert(standardizedPath(folder.string()));
  }

  DiskScanResult run(Date now) {
    // A stop that is already requested throws before any folder is opened.
    if (stop_.stop_requested()) throw DiskScanError();
    DiskScanResult result;
    for (const auto& root : options_.roots) {
      const std::string path = rootPath(root);
      // All roots fill the same node list, so a later root's indices follow every node of the
      // earlier roots. `seen_` also spans roots, so a hard-linked file reachable from two roots
      // counts once.
      result.roots.push_back(scanRoot(path));
      result.rootPaths.push_back(path);
    }
    // Runs only after every root is done. Until then each node holds only its own files, or the
    // whole content of a package.
    rollUp();
    // The final report has an empty folder and carries the scan's totals.
    report("");
    result.scannedAt = now;
    result.folders = std::move(folders_);
    result.notScanned = std::move(notScanned_);
    result.lastOpenedAvailable = options_.lastOpenedAvailable;
    return result;
  }

 private:
  // A folder whose node already exists but whose entries have not been read yet.
  struct PendingFolder {
    std::int64_t node;
    std::string path;
  };

  std::int64_t scanRoot(const std::string& path) {
    // A root has no parent, and its name is the last component of its path, so "/" is named "/".
    const std::int64_t root = addNode(lastComponent(path), std::nullopt, path);
    stack_.push_back({root, path});
    // Only the first folder popped is the root, so only that folder may be opened through a
    // symbolic link.
    bool isRoot = true;
    while (!stack_.empty()) {
      // Taking the most recent push makes the walk depth-first. The stack is empty again when the
      // loop ends, ready for the next root.
      PendingFolder folder = std::move(stack_.back());
      stack_.pop_back();
      readFolder(folder, isRoot);
      isRoot = false;
    }
    return root;
  }

  std::int64_t addNode(std::string name, std::optional<std::int64_t> parent, const std::string& path) {
    DiskFolder node(std::move(name), parent);
    // The caller's test is asked only if one was given; without it the flag stays false.
    node.isICloudSynced = options_.isICloudSynced && options_.isICloudSynced(path);
    // push_back may reallocate `folders_`, so callers index the vector again after any call that
    // adds a node instead of keeping references into it.
    folders_.push_back(std::move(node));
    return static_cast<std::int64_t>(folders_.size()) - 1;
  }

  void readFolder(const PendingFolder& folder, bool isRoot) {
    Listing listing = listFolder(folder.path, isRoot);
    if (listing.error != 0) {
      notScanned_.push_back({folder.path, listingFailure(listing.error)});
      return;
    }
    // Entries are statted relative to this descriptor, not by joining paths, so the stat always
    // looks inside the folder that was listed.
    const int fd = ::dirfd(listing.directory.get());
    std::vector<DiskFile> candidates;
    // The names are sorted before any nodes are made, so `children` and the node indices follow
    // sortByPath order.
    sortByPath(listing.names, [](const std::string& name) -> std::string_view { return name; });
    for (const std::string& name : listing.names) {
      // Counted before the stat, so entries that cannot be statted and symbolic links still
      // advance progress and the cancellation check.
      countItem(folder.path);
      struct stat info {};
      // An entry that has vanished or cannot be statted is skipped without a report.
      // AT_SYMLINK_NOFOLLOW makes a link show as a link, so the next line drops it.
      if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(info.st_mode)) continue;
      if (S_ISDIR(info.st_mode)) {
        addSubfolder(folder.node, name, joinPath(folder.path, name));
      } else if (countsOnce(info)) {
        addOwnFile(folder, name, info, candidates);
      }
    }
    // The node is looked up again here because `addSubfolder` may have grown `folders_` during the
    // loop.
    listLargestFiles(folders_[static_cast<std::size_t>(folder.node)], std::move(candidates));
  }

  void addSubfolder(std::int64_t parent, const std::string& name, std::string path) {
    // An excluded folder gets no node at all, so none of its bytes and none of its failures appear
    // in the result.
    if (!excluded_.empty() && excluded_.contains(standardizedPath(path))) return;
    const std::int64_t child = addNode(name, parent, path);
    folders_[static_cast<std::size_t>(parent)].children.push_back(child);
    const std::string extension = lowercased(pathExtension(name));
    // Ordinary folders are left on the stack to be read later. A package is measured right away
    // and is never pushed, so it has no children; for example, "Mail.APP" lowercases to "app", and
    // every file in it is counted as apps.
    if (!isPackageExtension(extension)) {
      stack_.push_back({child, std::move(path)});
      return;
    }
    auto& node = folders_[static_cast<std::size_t>(child)];
    node.isPackage = true;
    node.isPhotosLibrary = extension == "photoslibrary";
    measurePackage(child, path, extension == "app");
  }

  void addOwnFile(const PendingFolder& folder, const std::string& name, const struct stat& info,
                  std::vector<DiskFile>& candidates) {
    const std::int64_t size = allocatedBytes(info);
    const FileKind kind = fileKind(pathExtension(name));
    const Date activity = activityOf(info, folder.path, name);
    auto& node = folders_[static_cast<std::size_t>(folder.node)];
    // Files below the threshold go straight into `otherFilesBytes`; the rest become candidates.
    // With the default 1 MiB threshold, a 4096-byte file adds 4096 here.
    if (size < options_.minimumListedFileBytes) {
      node.otherFilesBytes += size;
    } else {
      candidates.push_back({name, size, kind, activity});
    }
    countFile(node, size, kind, activity);
  }

  // Every file below a package counts towards the package's node; nothing below becomes a node or a
  // listed file. Unreadable parts are left out without a report.
  void measurePackage(std::int64_t node, const std::string& packagePath, bool isApplication) {
    // Uses a local stack rather than `stack_`, so nothing inside a package ever becomes a node.
    // The package folder itself is opened without following links.
    std::vector<std::string> pending{packagePath};
    while (!pending.empty()) {
      const std::string folder = std::move(pending.back());
      pending.pop_back();
      Listing listing = listFolder(folder, false);
      // Folders inside a package that cannot be read are skipped silently. Only the handle is
      // checked, so a folder whose reading failed partway still counts the names it did read.
      if (!listing.directory) continue;
      const int fd = ::dirfd(listing.directory.get());
      for (const auto& name : listing.names) {
        // Progress reports for package contents name the package, not the inner folder.
        countItem(packagePath);
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode)) continue;
        if (S_ISDIR(info.st_mode)) {
          pending.push_back(joinPath(folder, name));
        } else if (countsOnce(info)) {
          // Inside an app, every file counts as apps whatever its extension.
          const FileKind kind = isApplication ? FileKind::apps : fileKind(pathExtension(name));
          countFile(folders_[static_cast<std::size_t>(node)], allocatedBytes(info), kind,
                    activityOf(info, folder, name));
        }
      }
    }
  }

  // Adds only to this node's own totals; `rollUp` later carries them up to its ancestors. `files_`
  // and `bytes_` are the running totals for the whole scan that progress reports show.
  void countFile(DiskFolder& node, std::int64_t size, FileKind kind, Date activity) {
    node.bytes += size;
    node.fileCount += 1;
    node.kindBytes[kind] += size;
    node.newestActivity = std::max(node.newestActivity, activity);
    files_ += 1;
    bytes_ += size;
  }

  void listLargestFiles(DiskFolder& node, std::vector<DiskFile> candidates) {
    // A stable sort keeps equal sizes in name order, because the candidates arrive in sorted name
    // order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const DiskFile& a, const DiskFile& b) { return a.bytes > b.bytes; });
    // A negative limit lists nothing. For example, 30 candidates with a limit of 24 list the 24
    // largest and add the other 6 files' bytes to `otherFilesBytes`.
    const auto listed = std::min(candidates.size(),
                                 static_cast<std::size_t>(std::max<std::int64_t>(options_.largestFilesPerFolder, 0)));
    for (std::size_t i = listed; i < candidates.size(); ++i) node.otherFilesBytes += candidates[i].bytes;
    candidates.resize(listed);
    node.largestFiles = std::move(candidates);
  }

  // A file with several hard links counts only where the scan meets it first.
  bool countsOnce(const struct stat& info) {
    // A file with one link cannot be met anywhere else, so it never enters the set, which holds
    // only files with several links.
    if (info.st_nlink < 2) return true;
    // `.second` is false when this identity was seen before, and the caller then skips the file
    // entirely: it adds neither a count nor bytes.
    return seen_.insert({info.st_dev, info.st_ino}).second;
  }

  // Sizes on disk, never the logical length: a sparse or compressed file frees what it occupies.
  static std::int64_t allocatedBytes(const struct stat& info) {
    // st_blocks counts 512-byte units, so 8 blocks give 4096 bytes.
    return static_cast<std::int64_t>(info.st_blocks) * 512;
  }

  Date activityOf(const struct stat& info, std::string_view folder, std::string_view name) const {
    // Both the modification date and the last-opened date are truncated the same way before they
    // are compared.
    const Date modified = CatalogDates::truncate(modificationDate(info));
    if (options_.lastOpened.empty()) return modified;
    // The key is built by joinPath from the folder and the name, with no normalisation, so the
    // caller's map must use exactly that spelling.
    const auto opened = options_.lastOpened.find(joinPath(folder, name));
    if (opened == options_.lastOpened.end()) return modified;
    return std::max(modified, CatalogDates::truncate(opened->second));
  }

  void countItem(const std::string& folderPath) {
    ++items_;
    // For example, the 3,000th item checks the stop token, and the 4,000th both checks it and
    // reports progress.
    if (items_ % cancelCheckInterval == 0 && stop_.stop_requested()) throw DiskScanError();
    if (items_ % progressInterval == 0) report(folderPath);
  }

  void report(const std::string& folderPath) const {
    if (progress_) progress_(DiskScanProgress{files_, bytes_, folderPath});
  }

  // Children have greater indices than their parents, so one backward pass sums every subtree.
  void rollUp() {
    // `i-- > 0` visits the last index first and stops after index 0 without wrapping. Because
    // children come after their parents, a grandchild's totals reach its parent before that parent
    // is visited and passes them on.
    for (auto i = folders_.size(); i-- > 0;) {
      const auto& node = folders_[i];
      if (!node.parent) continue;
      auto& parent = folders_[static_cast<std::size_t>(*node.parent)];
      parent.bytes += node.bytes;
      parent.fileCount += node.fileCount;
      for (const auto& [kind, bytes] : node.kindBytes) parent.kindBytes[kind] += bytes;
      parent.newestActivity = std::max(parent.newestActivity, node.newestActivity);
      // `containsICloudSynced` is about strict descendants only, so a node's own flag marks its
      // parent, not the node itself.
      if (node.isICloudSynced || node.containsICloudSynced) parent.containsICloudSynced = true;
    }
  }

  // Refer to the caller's options and handler; `scanDisk` keeps both alive for the whole run.
  const DiskScanOptions& options_;
  const DiskScanProgressHandler& progress_;
  std::stop_token stop_;
  std::unordered_set<std::string> excluded_;
  std::unordered_set<FileIdentity, FileIdentityHash> seen_;
  std::vector<DiskFolder> folders_;
  std::vector<NotScanned> notScanned_;
  std::vector<PendingFolder> stack_;
  // `items_` counts every name met; `files_` and `bytes_` count only files that were actually
  // counted.
  std::int64_t items_ = 0;
  std::int64_t files_ = 0;
  std::int64_t bytes_ = 0;
};

}  // namespace

DiskScanResult scanDisk(const DiskScanOptions& options, Date now, const DiskScanProgressHandler& progress,
                        std::stop_token stop) {
  // A temporary scanner, so nothing it gathered outlives a cancelled scan; `DiskScanError` passes
  // straight up to the caller.
  return DiskScanner(options, progress, std::move(stop)).run(now);
}

std::string DiskScanResult::path(std::int64_t index) const {
  // Pointers to the names avoid copying each one, and they stay valid because `folders` is not
  // changed here.
  std::vector<const std::string*> names;
  auto node = index;
  // Collects names from the node up to the first node without a parent, then joins them from the
  // root down onto that root's stored path. For example, node "b" under "a" under root "/" gives
  // joinPath(joinPath("/", "a"), "b").
  while (const auto parent = folders[static_cast<std::size_t>(node)].parent) {
    names.push_back(&folders[static_cast<std::size_t>(node)].name);
    node = *parent;
  }
  // A node without a parent that is not listed in `roots` starts the path from its own name
  // instead.
  const auto root = std::find(roots.begin(), roots.end(), node);
  std::string path = root != roots.end() ? rootPaths[static_cast<std::size_t>(root - roots.begin())]
                                         : folders[static_cast<std::size_t>(node)].name;
  for (auto name = names.rbegin(); name != names.rend(); ++name) path = joinPath(path, **name);
  return path;
}

}  // namespace zephalt
