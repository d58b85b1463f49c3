#pragma once

// Where demo mode keeps its throw-away files. Every demo start deletes the folder "Zephalt Demo"
// with everything in it and rebuilds it, so it must lie where no other user can reach: in the
// shared temporary folder another user could have made "Zephalt Demo" first, or planted a link
// there, and the delete would then remove (or the seeding write into) what that user chose.

#include <filesystem>
#include <string_view>

namespace zephalt::Demo {

/// The name of the demo folder inside its base.
inline constexpr std::string_view folderName = "Zephalt Demo";

/// The demo folder of one run and the private folder it lies in.
struct Location {
  /// A folder only this user can enter. Beside the demo folder, never inside it, it also holds
  /// what must outlive a reseeding (the demo instance's single-instance lock).
  std::filesystem::path base;
  /// `base` / "Zephalt Demo".
  std::filesystem::path folder;
};

/// Finds the private base and names the demo folder in it; deletes nothing. A folder is taken
/// only when lstat shows a folder (not a link) owned by this user with exactly mode 0700. The
/// base is $XDG_RUNTIME_DIR when it is set to an absolute path and private; else this user's
/// per-user folder in the temporary folder ($TMPDIR, else /tmp): "zephalt-<uid>", made with mode
/// 0700 when missing, or, when someone else took that name first, the first private one of
/// "zephalt-<uid>-2" to "zephalt-<uid>-10", so every start finds the same folder again and none
/// piles up. Only when all of those are taken is the base a fresh folder made for this run with
/// mkdtemp ("zephalt-demo-XXXXXX" in the temporary folder, else in /tmp), which no other user can
/// have prepared. When even that fails the base is "/dev/null/zephalt-demo", where nothing can
/// ever be made (no lock either): the demo then runs from memory. Never throws. Any thread.
Location locate();

/// Deletes `folder` with everything in it; a link is removed, never followed, so nothing outside
/// the folder is touched. Every failure (also a missing folder) is ignored. Never throws.
void removeFolder(const std::filesystem::path& folder);

}  // namespace zephalt::Demo
