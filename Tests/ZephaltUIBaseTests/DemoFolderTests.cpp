/*
 * Tests where Demo::locate puts the demo folder, and how Demo::start and Demo::removeFolder treat
 * what is already there. The base is XDG_RUNTIME_DIR only when it is absolute, a real folder
 * rather than a link, private, and owned by this user. Otherwise the base is "zephalt-<euid>" in
 * the temporary folder, then "-2", "-3" and so on when a name is a link, open to others, or owned
 * by someone else. When all ten names are taken, the base is a mkdtemp folder. Most cases plant a
 * victim folder and check afterwards that its files are untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "DemoTesting.h"
#include "Support/TestDates.h"
#include "ZephaltUI/Demo/DemoFolder.h"
#include "ZephaltUI/Demo/DemoStart.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::writeTextFile;

/// The uid of "nobody": a user these tests never run as.
constexpr uid_t otherUser = 65534;

// A fixed clock is passed to Demo::start.
const Date now = test::utc(2026, 7, 14, 9, 30);

// lstat makes a link report its own mode, not its target's. The 07777 mask drops the file-type
// bits, and a missing path gives 0, which never equals 0700.
mode_t modeOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

/// This user's `n`th (from 1) per-user folder in the sandbox's temporary folder.
fs::path perUser(const test::DemoSandbox& sandbox, int n = 1) {
  // With euid 1000, n = 1 gives "zephalt-1000" and n = 3 gives "zephalt-1000-3".
  return sandbox.tmp() / ("zephalt-" + std::to_string(::geteuid()) + (n > 1 ? "-" + std::to_string(n) : ""));
}

/// True when `base` is a folder made by the mkdtemp fallback in `parent`.
bool isFreshFolder(const fs::path& base, const fs::path& parent) {
  // symlink_status keeps a link from passing as a folder.
  return base.parent_path() == parent && base.filename().string().starts_with("zephalt-demo-") &&
         fs::is_directory(fs::symlink_status(base)) && modeOf(base) == 0700;
}

/// A victim's folder with a file the demo must never touch, laid out like a demo folder.
fs::path victimFolder(const fs::path& root) {
  // The victim copies the demo layout, so a start that followed a link into it would overwrite its
  // settings.json.
  const fs::path victim = root / "victim";
  writeTextFile(victim / "Zephalt Demo/support/settings.json", "precious");
  writeTextFile(victim / "keep.txt", "precious");
  return victim;
}

void expectVictimIntact(const fs::path& victim) {
  EXPECT_EQ(test::readText(victim / "Zephalt Demo/support/settings.json"), "precious");
  EXPECT_EQ(test::readText(victim / "keep.txt"), "precious");
}

/// A full demo start at the located place, which deletes and reseeds the demo folder.
Demo::Location startDemo() {
  const auto location = Demo::locate();
  Demo::start({"zephalt", "--demo", "--demo-analyze"}, location, now);
  return location;
}

TEST(DemoFolder, LivesInThePrivateRuntimeFolder) {
  test::DemoSandbox sandbox;
  const auto location = Demo::locate();
  EXPECT_EQ(location.base, sandbox.runtime());
  EXPECT_EQ(location.folder, sandbox.runtime() / "Zephalt Demo");
  EXPECT_FALSE(fs::exists(location.folder));  // locating deletes and makes nothing
}

TEST(DemoFolder, WithoutARuntimeFolderUsesAPerUserFolderInTheTemporaryFolder) {
  test::DemoSandbox sandbox;
  // The empty string stands for leaving the variable unset.
  for (const auto* runtime : {"", "relative/runtime"}) {  // unset, or not absolute
    test::ScopedEnvironment environment;
    *runtime ? environment.set("XDG_RUNTIME_DIR", runtime) : environment.unset("XDG_RUNTIME_DIR");
    const fs::path expected = sandbox.tmp() / ("zephalt-" + std::to_string(::geteuid()));
    // The folder is removed so the second pass must create it again instead of finding the first
    // pass's folder.
    fs::remove(expected);
    const mode_t umask = ::umask(0277);  // would leave the new folder read-only for its owner
    const auto location = Demo::locate();
    ::umask(umask);
    EXPECT_EQ(location.base, expected);
    EXPECT_TRUE(fs::is_directory(expected));
    // Mode 0700 under a 0277 umask shows that locate sets the permissions itself after creating
    // the folder.
    EXPECT_EQ(modeOf(expected), 0700u);
    EXPECT_EQ(Demo::locate().base, expected);  // and the next start finds it again
  }
}

TEST(DemoFolder, RuntimeFolderThatIsNotPrivateIsNotUsed) {
  test::DemoSandbox sandbox;
  // This leaves 0750. Any group or other bit makes the runtime folder unusable.
  fs::permissions(sandbox.runtime(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  const auto location = Demo::locate();
  EXPECT_EQ(location.base, perUser(sandbox));
  EXPECT_EQ(modeOf(location.base), 0700u);
}

TEST(DemoFolder, RuntimeFolderThatIsALinkIsNotUsed) {
  test::DemoSandbox sandbox;
  const fs::path victim = victimFolder(sandbox.root());
  // Mode 0700 would pass the privacy check, so only the link is what rules it out.
  fs::permissions(victim, fs::perms::owner_all, fs::perm_options::replace);  // private, but reached by a link
  fs::create_directory_symlink(victim, sandbox.root() / "link");
  sandbox.environment().set("XDG_RUNTIME_DIR", sandbox.root() / "link");

  const auto location = startDemo();
  EXPECT_EQ(location.base, perUser(sandbox));
  expectVictimIntact(victim);
}

TEST(DemoFolder, PerUserFolderPlantedAsALinkIsPassedOverForTheNextName) {
  test::DemoSandbox sandbox;
  sandbox.environment().unset("XDG_RUNTIME_DIR");
  const fs::path victim = victimFolder(sandbox.root());
  fs::permissions(victim, fs::perms::owner_all, fs::perm_options::replace);
  // The link takes the first per-user name, so the search must move on to "-2".
  fs::create_directory_symlink(victim, perUser(sandbox));

  const auto location = startDemo();
  EXPECT_EQ(location.base, perUser(sandbox, 2));
  EXPECT_EQ(modeOf(location.base), 0700u);
  EXPECT_TRUE(fs::is_regular_file(location.folder / "support/settings.json"));
  expectVictimIntact(victim);
  // The next starts reseed the same folder: nothing piles up in the temporary folder.
  writeTextFile(location.folder / "support/left from before.txt", "x");
  // Repeated starts find "-2" again and wipe leftovers instead of taking new names.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(startDemo().base, location.base);
  EXPECT_FALSE(fs::exists(location.folder / "support/left from before.txt"));
  EXPECT_TRUE(fs::is_regular_file(location.folder / "support/settings.json"));
  // The temporary folder holds exactly two entries: the planted link and the "-2" folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(sandbox.tmp()), fs::directory_iterator()), 2);
  expectVictimIntact(victim);
}

TEST(DemoFolder, APerUserFolderOthersMayEnterIsPassedOver) {
  test::DemoSandbox sandbox;
  sandbox.environment().unset("XDG_RUNTIME_DIR");
  fs::create_directory(perUser(sandbox));
  // perms::all gives 0777, so other users may enter.
  fs::permissions(perUser(sandbox), fs::perms::all, fs::perm_options::replace);
  writeTextFile(perUser(sandbox) / "Zephalt Demo/support/settings.json", "planted");
  const auto location = startDemo();
  EXPECT_EQ(location.base, perUser(sandbox, 2));
  EXPECT_EQ(test::readText(perUser(sandbox) / "Zephalt Demo/support/settings.json"), "planted");
}

TEST(DemoFolder, WhenEveryPerUserNameIsTakenARunGetsAFreshFolder) {
  test::DemoSandbox sandbox;
  sandbox.environment().unset("XDG_RUNTIME_DIR");
  const fs::path victim = victimFolder(sandbox.root());
  // Names 1 through 10 are all links, so only the mkdtemp fallback remains.
  for (int n = 1; n <= 10; ++n) fs::create_directory_symlink(victim, perUser(sandbox, n));
  const auto location = startDemo();
  EXPECT_TRUE(isFreshFolder(location.base, sandbox.tmp())) << location.base;
  expectVictimIntact(victim);
}

TEST(DemoFolder, FoldersOfAnotherUserAreNotUsed) {
  test::DemoSandbox sandbox;
  // Pre-made by someone else, looking private: the per-user folder and the runtime folder.
  const fs::path taken = perUser(sandbox);
  writeTextFile(taken / "Zephalt Demo/support/settings.json", "precious");
  fs::permissions(taken, fs::perms::owner_all, fs::perm_options::replace);
  // Handing a folder to another uid needs root; without it the test is skipped.
  if (::chown(taken.c_str(), otherUser, otherUser) != 0 ||
      ::chown(sandbox.runtime().c_str(), otherUser, otherUser) != 0)
    GTEST_SKIP() << "changing a folder's owner takes root (CI runs as root)";

  const auto fromRuntime = startDemo();
  // The runtime folder and the first per-user name both belong to another uid, so the base becomes
  // "-2".
  EXPECT_EQ(fromRuntime.base, perUser(sandbox, 2));

  sandbox.environment().unset("XDG_RUNTIME_DIR");
  const auto fromTemporary = startDemo();
  EXPECT_EQ(fromTemporary.base, perUser(sandbox, 2));
  EXPECT_EQ(test::readText(taken / "Zephalt Demo/support/settings.json"), "precious");
}

TEST(DemoFolder, LinkInPlaceOfTheDemoFolderIsRemovedNotFollowed) {
  test::DemoSandbox sandbox;
  const fs::path victim = victimFolder(sandbox.root());
  // The link sits at the demo folder's own name inside an otherwise valid runtime folder.
  fs::create_directory_symlink(victim / "Zephalt Demo", sandbox.runtime() / "Zephalt Demo");
  writeTextFile(sandbox.runtime() / "beside.txt", "kept");

  const auto location = startDemo();
  EXPECT_EQ(location.base, sandbox.runtime());
  // After the start, the demo folder is a real directory, not a link.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(location.folder)));
  EXPECT_EQ(test::readText(sandbox.runtime() / "beside.txt"), "kept");  // only the demo folder is replaced
  expectVictimIntact(victim);
}

TEST(DemoFolder, RemovingNeverFollowsLinksInside) {
  test::DemoSandbox sandbox;
  const fs::path victim = victimFolder(sandbox.root());
  const fs::path folder = sandbox.runtime() / "Zephalt Demo";
  writeTextFile(folder / "a/b.txt", "x");
  fs::create_directory_symlink(victim, folder / "a/to-victim");
  fs::create_symlink(victim / "keep.txt", folder / "file-link");

  // Both a folder link and a file link inside are removed as links, so their targets stay in
  // place.
  Demo::removeFolder(folder);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  expectVictimIntact(victim);
  Demo::removeFolder(folder);  // missing: nothing to do, no error
}

}  // namespace
}  // namespace zephalt
