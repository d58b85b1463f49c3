#pragma once

#include <filesystem>
#include <optional>

#include "Support/TemporaryFolder.h"

namespace zephalt::test {

/// Gives the test program a home folder of its own for its whole life: a fresh folder in the
/// system's temporary folder, set as HOME, with XDG_DATA_HOME its ".local/share", both read by
/// GLib at once. GLib (and so the Trash, through GIO) reads them only once per process and keeps
/// what it read: from then on a test that sets HOME or XDG_DATA_HOME again changes nothing the
/// Trash sees, so the tests that move files to the Trash pass alike when every test runs in a
/// process of its own and when the whole program runs as one. The home is on the file system of
/// every `TemporaryFolder`, so a test's files go to this home's Trash (`DesktopTrash`), and others
/// may enter it (mode 0755), so a test's child process that drops root's privileges still finds
/// its home. A test program that one of its tests starts again shares its home. Made once, first
/// thing in main, before any other thread; the folder is removed when it goes away.
class TestHome {
 public:
  TestHome();

 private:
  /// Absent in a test program that shares the home of the one that started it.
  std::optional<TemporaryFolder> folder_;
};

/// The Trash the test program's temporary files go to when moved to the desktop's Trash: "Trash"
/// in the data folder GLib read (the `TestHome`'s). Emptied when made and again when it goes away,
/// so a test sees only what it moved itself. One at a time, on the GUI thread.
class DesktopTrash {
 public:
  DesktopTrash();
  ~DesktopTrash();
  DesktopTrash(const DesktopTrash&) = delete;
  DesktopTrash& operator=(const DesktopTrash&) = delete;

  /// The Trash folder (made by the first move).
  const std::filesystem::path& folder() const { return folder_; }
  /// Where the moved files are.
  std::filesystem::path files() const { return folder_ / "files"; }
  /// Where their ".trashinfo" files are.
  std::filesystem::path info() const { return folder_ / "info"; }

 private:
  std::filesystem::path folder_;
};

}  // namespace zephalt::test
