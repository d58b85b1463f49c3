#pragma once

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
/// the same folder or a sibling. A catalog path that `joinRelativePath` refuses ("..", absolute,
/// an empty component, a NUL byte) never names a file. Not thread-safe; one check per pass.
class StoredFileCheck {
 public:
  /// Opens `root`, the archived folder (links in its own path are followed, as when it was
  /// scanned). When it cannot be opened, no file is unchanged.
  explicit StoredFileCheck(const std::filesystem::path& root);

  /// Whether `file` is in the folder exactly as the catalog has it. Any error reads as no.
  bool isUnchanged(const CatalogFile& file);

 private:
  /// A handle on the folder `components` name below the root, or -1 when it cannot be opened.
  int openFolder(const std::vector<std::string_view>& components);

  struct OpenFolder {
    std::string name;
    FileDescriptor handle;
  };

  std::filesystem::path root_;
  FileDescriptor rootFolder_;
  std::vector<OpenFolder> openPath_;  ///< the open folders of the last path, from the root down
};

/// Whether one catalog file is still in its archived folder exactly as the catalog has it.
using StoredFileTest = std::function<bool(const CatalogFile& file)>;

/// A `StoredFileCheck` of `root` as a test that callers can hold as a value (it shares the check,
/// with its open handles). Not thread-safe, like the check: one pass, one thread.
StoredFileTest storedFileTest(const std::filesystem::path& root);

}  // namespace zephalt
