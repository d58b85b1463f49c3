// Moving files to the freedesktop Trash through GIO, against a temporary home folder, and against
// a second file system (a ramfs mounted in a mount namespace of the test's own) where the machine
// lets the test make one. GIO reads HOME and XDG_DATA_HOME once per process, so every move runs
// in a child process of its own with them set; a child that has not finished after 30 s ends
// itself, which fails the test: no move may wait for anything.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Support/TemporaryFolder.h"
#include "Support/Unprivileged.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/SystemTrash.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;
using test::writeTextFile;

/// A home folder and, on the same file system, a folder of files to move to its Trash.
struct TrashHome {
  TemporaryFolder root;
  fs::path home = root / "home";
  fs::path data = home / ".local/share";
  fs::path files = root / "files";
  fs::path trash = data / "Trash";

  TrashHome() {
    fs::create_directories(home);
    fs::create_directories(files);
  }
};

/// In the calling child process: points GIO at `home` and ends the process if `work` is not done
/// within 30 s.
void prepareChild(const TrashHome& home) {
  ::alarm(30);
  ::setenv("HOME", home.home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", home.data.c_str(), 1);
}

/// "moved", or "refused" when `moveToTrash` threw.
std::string trashOutcome(const fs::path& item) {
  try {
    moveToTrash(item);
    return "moved";
  } catch (const fs::filesystem_error&) {
    return "refused";
  }
}

/// `moveToTrash` of `item` in a child process pointed at `home`.
std::string trashInChild(const TrashHome& home, const fs::path& item) {
  return test::runInChildProcess([&] {
    prepareChild(home);
    return trashOutcome(item);
  });
}

/// The bytes a percent-encoded text stands for.
std::string percentDecoded(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

/// The lines of an info file.
std::vector<std::string> linesOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(readFileContents(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SystemTrash, NamesThatCouldSplitOrRedirectTheInfoFileAreEncoded) {
  for (const std::string name :
       {"line\nbreak.txt", "%2F..%2F..%2Fetc%2Fpasswd", "100% sure.txt", "caf\xC3\xA9.txt", "\xFF\xFE photo.jpg"}) {
    SCOPED_TRACE(name);
    TrashHome home;
    writeTextFile(home.files / name, "the file " + name);
    // The name a decoding that replaces every byte that is not UTF-8 would make of it.
    writeTextFile(home.files / "\xEF\xBF\xBD\xEF\xBF\xBD photo.jpg", "another file");
    ASSERT_EQ(trashInChild(home, home.files / name), "moved");

    EXPECT_FALSE(fs::exists(fs::symlink_status(home.files / name)));
    EXPECT_EQ(readFileContents(home.trash / "files" / name), "the file " + name);
    EXPECT_EQ(readFileContents(home.files / "\xEF\xBF\xBD\xEF\xBF\xBD photo.jpg"), "another file");
    const auto lines = linesOf(home.trash / "info" / (name + ".trashinfo"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[Trash Info]");
    ASSERT_TRUE(lines[1].starts_with("Path="));
    const std::string encoded = lines[1].substr(5);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/%"),
              std::string::npos)
        << encoded;
    EXPECT_EQ(percentDecoded(encoded), (home.files / name).string());
    EXPECT_TRUE(lines[2].starts_with("DeletionDate="));
  }
}

TEST(SystemTrash, TheHomeTrashIsMadePrivateAndAMissingFileIsAnError) {
  TrashHome home;
  writeTextFile(home.files / "a.txt", "a");
  EXPECT_EQ(trashInChild(home, home.files / "missing.txt"), "refused");
  ASSERT_EQ(trashInChild(home, home.files / "a.txt"), "moved");
  EXPECT_EQ(fs::status(home.trash).permissions(), fs::perms::owner_all);
  // A second file of the same name gets an info file of its own, never the first one's.
  writeTextFile(home.files / "a.txt", "second a");
  ASSERT_EQ(trashInChild(home, home.files / "a.txt"), "moved");
  EXPECT_EQ(readFileContents(home.trash / "files/a.txt"), "a");
  EXPECT_EQ(std::distance(fs::directory_iterator(home.trash / "info"), fs::directory_iterator()), 2);
}

TEST(SystemTrash, AnInfoFolderThatCannotBeWrittenIsAnErrorNotAHang) {
  // Permission bits stop only a process without root's privileges: the child runs as "nobody"
  // under root, and everything it works in is its own.
  TrashHome home;
  writeTextFile(home.files / "a.txt", "a");
  fs::create_directories(home.trash / "files");
  fs::create_directories(home.trash / "info");
  fs::permissions(home.root.path(), fs::perms::all);
  if (::geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(home.root.path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
  }
  fs::permissions(home.trash / "info", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  const auto outcome = test::runUnprivileged([&] {
    prepareChild(home);
    return trashOutcome(home.files / "a.txt");
  });
  EXPECT_EQ(outcome, "refused");
  EXPECT_EQ(readFileContents(home.files / "a.txt"), "a");
  EXPECT_TRUE(fs::is_empty(home.trash / "files"));
}

/// The mode bits of `path` itself, in octal ("700"), or "none" when nothing is there.
std::string modeText(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "none";
  std::ostringstream text;
  text << std::oct << (status.st_mode & 07777);
  return text.str();
}

/// Everything below `folder`, one path a line, for a report.
std::string treeOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(entry.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& name : names) text += name + "\n";
  return text;
}

TEST(SystemTrash, ADrivesOwnTrashIsUsedOnlyWhenItIsSafe) {
  TrashHome home;
  const fs::path drive = home.root / "drive";
  const fs::path elsewhere = home.root / "elsewhere";
  fs::create_directories(drive);
  fs::create_directories(elsewhere);
  const std::string uid = std::to_string(::geteuid());
  const std::string own = ".Trash-" + uid;

  // Each case lays out the drive's top folder, moves "file.txt" and tells what happened. The
  // drive lives only in the child's own mount namespace, so the child looks at it itself.
  struct Case {
    const char* name;
    std::function<void()> layOut;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no Trash yet: the user's own is made private", [] {},
       "moved\n" + own + ": 700\n" + own + "\n" + own + "/files\n" + own + "/files/file.txt\n" + own + "/info\n" + own +
           "/info/file.txt.trashinfo\nPath=file.txt\n"},
      {"the user's own Trash open to others",
       [&] {
         fs::create_directory(drive / own);
         fs::permissions(drive / own, fs::perms::all);
       },
       "refused\n" + own + ": 777\n" + own + "\nfile.txt\n"},
      {"a shared Trash with the sticky bit",
       [&] {
         fs::create_directory(drive / ".Trash");
         fs::permissions(drive / ".Trash", fs::perms::all | fs::perms::sticky_bit);
       },
       "moved\n" + own + ": none\n.Trash\n.Trash/" + uid + "\n.Trash/" + uid + "/files\n.Trash/" + uid +
           "/files/file.txt\n.Trash/" + uid + "/info\n.Trash/" + uid + "/info/file.txt.trashinfo\nPath=file.txt\n"},
      {"a shared Trash without the sticky bit",
       [&] {
         fs::create_directory(drive / ".Trash");
         fs::permissions(drive / ".Trash", fs::perms::all);
       },
       "moved\n" + own + ": 700\n.Trash\n" + own + "\n" + own + "/files\n" + own + "/files/file.txt\n" + own +
           "/info\n" + own + "/info/file.txt.trashinfo\nPath=file.txt\n"},
      {"a shared Trash that is a link to a sticky folder",
       [&] {
         fs::permissions(elsewhere, fs::perms::all | fs::perms::sticky_bit);
         fs::create_directory_symlink(elsewhere, drive / ".Trash");
       },
       "moved\n" + own + ": 700\n.Trash\n" + own + "\n" + own + "/files\n" + own + "/files/file.txt\n" + own +
           "/info\n" + own + "/info/file.txt.trashinfo\nPath=file.txt\n"},
      {"the user's own Trash is a link to a private folder",
       [&] {
         fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
         fs::create_directory_symlink(elsewhere, drive / own);
       },
       "refused\n" + own + ": 777\n" + own + "\nfile.txt\n"},
  };

  const std::string report = test::runInChildProcess([&]() -> std::string {
    prepareChild(home);
    // A mount only this child sees, gone when it ends. A ramfs: GIO takes a tmpfs for a system
    // mount and never trashes there.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("zephalt-test-drive", drive.c_str(), "ramfs", 0, "mode=0755") != 0)
      return "skip";
    std::string text;
    for (const auto& c : cases) {
      for (const auto& entry : fs::directory_iterator(drive)) fs::remove_all(entry.path());
      for (const auto& entry : fs::directory_iterator(elsewhere)) fs::remove_all(entry.path());
      writeTextFile(drive / "file.txt", "on the drive");
      c.layOut();
      // One step after the other: the move first, then what it left.
      std::string outcome = trashOutcome(drive / "file.txt") + "\n";
      outcome += own + ": " + modeText(drive / own) + "\n";
      outcome += treeOf(drive);
      for (const auto& entry : fs::recursive_directory_iterator(drive))
        if (entry.path().extension() == ".trashinfo") outcome += linesOf(entry.path()).at(1) + "\n";
      text += std::string("== ") + c.name + "\n" + outcome;
      if (!fs::is_empty(elsewhere)) text += "something was put through the link\n";
    }
    return text;
  });
  if (report == "skip") GTEST_SKIP() << "no second file system: mounting one takes root";

  std::string expected;
  for (const auto& c : cases) expected += std::string("== ") + c.name + "\n" + c.expected;
  EXPECT_EQ(report, expected);
}

}  // namespace
}  // namespace zephalt
