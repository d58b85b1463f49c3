#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/PosixFile.h"

namespace zephalt {

/// Checks catalog files against the folder they were archived from: is each still there as a
/// regular file of its catalog size and modification time (at catalog precision)?
///
/// A file is looked up by its name in an open handle on its folder. Folders are opened one
/// component at a time from the archived folder without following any link (a link anywhere
/// below the archived folder makes the files behind it unchanged-for-nobody), and the handles of
/// the last folder's path are kept for the next file, which in catalog order usually lives in
/// the same folder or a sibling. A kept handle is used again only while its name still leads to
/// the folder it is open on (same device and inode, looked up without following a link; the
/// root's path with links followed, as it was opened): the caller moves the file by its path, so
/// a folder renamed away and made again between two files must be looked into afresh, not
/// through the handle on the old one. A catalog path that `joinRelativePath` refuses ("..",
/// absolute, an empty component, a NUL byte) never names a file. Not thread-safe; one check per
/// pass.
class StoredFileCheck {
 public:
  /// Opens `root`, the archived folder (links in its own path are followed, as when it was
  /// scanned). While it cannot be opened, no file is unchanged.
  explicit StoredFileCheck(const std::filesystem::path& root);

  /// Whether `file` is in the folder exactly as the catalog has it. Any error reads as no.
  bool isUnchanged(const CatalogFile& file);

 private:
  /// Which folder a handle is open on.
  struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    static FolderIdentity of(const struct stat& status) { return {status.st_dev, status.st_ino}; }
    bool operator==(const FolderIdentity&) const = default;
  };

  struct OpenFolder {
    std::string name;
    FileDescriptor handle;
    FolderIdentity identity;
  };

  /// Whether the root handle is open on the folder the root's path names now; opens the root
  /// again (dropping the handles below it) when not.
  bool refreshRoot();
  /// How many of the kept handles, from the root down, are open on the folders `components`
  /// name now.
  std::size_t stillLeading(const std::vector<std::string_view>& components) const;
  /// A handle on the folder `components` name below the root, or -1 when it cannot be opened.
  int openFolder(const std::vector<std::string_view>& components);

  std::filesystem::path root_;
  FileDescriptor rootFolder_;
  FolderIdentity rootIdentity_;
  std::vector<OpenFolder> openPath_;  ///< the open folders of the last path, from the root down
};

/// Whether one catalog file is still in its archived folder exactly as the catalog has it.
using StoredFileTest = std::function<bool(const CatalogFile& file)>;

/// A `StoredFileCheck` of `root` as a test that callers can hold as a value (it shares the check,
/// with its open handles). Not thread-safe, like the check: one pass, one thread.
StoredFileTest storedFileTest(const std::filesystem::path& root);

}  // namespace zephalt
