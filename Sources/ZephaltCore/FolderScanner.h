#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <variant>
#include <vector>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/ScanResult.h"

namespace zephalt {

/// Walks `folder` and lists every regular file below it with its size and modification date
/// (cut to whole milliseconds), and every item that cannot be archived with the reason.
///
/// - The root is `folder` with every symbolic link in its path resolved; a folder given through
///   a link is scanned at its real place and `ScanResult::root` says so.
/// - The walk goes through directory file descriptors (`openat`, `statx` relative to the open
///   folder), so a folder renamed or replaced by a link during the walk cannot lead it elsewhere.
///   Links are never followed: each one is skipped as `symlink`, whatever it points to.
/// - Hidden files are listed; items named exactly ".DS_Store" are neither listed nor skipped.
///   Devices, sockets and pipes are passed over; empty folders leave no trace.
/// - A file the process may not read, a folder that cannot be opened or listed, and an item whose
///   name is not valid UTF-8 (JSON cannot carry it; the folder's contents are not visited) are
///   skipped as `unreadable`, the path showing U+FFFD for the bytes that are not UTF-8. An item
///   that vanishes between being listed and being examined is dropped: it is no longer there.
/// - A file or folder whose full path (root, "/", relative path) reaches the system's path limit
///   (`PATH_MAX` bytes) is skipped as `unreadable`: the walk could reach it, but the zip writer and
///   the uploader open files by their path below the root and could not.
/// - `files` and `skipped` are sorted by path (`sortByPath`); `totalBytes` sums the file sizes.
///   `isCloudOnly` is always false.
/// - A root that does not exist or is not a folder is not an error: the result is empty (its root
///   is then `folder` made absolute and standardised). A root that cannot be opened or listed is
///   the one `unreadable` entry, under its last path component. Callers that must tell these
///   apart check the folder first.
///
/// Throws `OperationCancelled` when `stop` is requested (checked every few hundred items), and
/// nothing else. Reentrant; runs on the caller's thread.
ScanResult scanFolder(const std::filesystem::path& folder, std::stop_token stop = {});

namespace detail {

/// What one directory entry turned out to be; the seam between listing and examining, public so
/// tests can reach the outcomes that only a race with another process produces.
struct ScanItem {
  struct Ignored {};   ///< not archivable and not worth a skip entry (device, socket, pipe)
  struct Vanished {};  ///< gone since it was listed
  struct Symlink {};
  struct Unreadable {};  ///< may not be read, or could not be examined or opened
  struct Folder {
    int fd;  ///< opened without following links; the caller owns and closes it
  };
  struct File {
    std::int64_t size;
    Date modified;  ///< already cut to whole milliseconds
  };
  std::variant<Ignored, Vanished, Symlink, Unreadable, Folder, File> kind;
};

/// The ids a scan reads with, taken once per scan: whether a file may be read is first decided
/// from its permission bits, which needs no system call of its own.
struct ReaderIdentity {
  unsigned uid = 0;
  unsigned gid = 0;
  std::vector<unsigned> groups;  ///< supplementary groups

  /// The effective ids of the calling process.
  static ReaderIdentity current();
  /// Whether the permission bits of `mode` let these ids read a file owned by `owner`/`group`.
  bool bitsAllowReading(unsigned mode, unsigned owner, unsigned group) const;
};

/// Examines the entry `name` of the open folder `folderFd`, whose listing reported the type
/// `direntType` (a `DT_*` value; `DT_UNKNOWN` is examined like a file). A file is readable when
/// its permission bits allow `reader` to read it; when they do not, the kernel is asked
/// (`faccessat`), which also honours access lists and capabilities that grant more (so root reads
/// everything). Access lists that take away what the bits grant go unnoticed here; reading the
/// file later finds them. Never throws.
ScanItem examineItem(int folderFd, const char* name, unsigned char direntType, const ReaderIdentity& reader);

}  // namespace detail
}  // namespace zephalt
