// Moving files to the freedesktop Trash through GIO, against the test program's own home (GIO
// reads HOME and XDG_DATA_HOME once per process: see TestHome.h), and against a second file system
// where the machine lets the test make one: a ramfs mounted in a mount namespace of the test's own,
// and a small NTFS image mounted with ntfs-3g as the desktop mounts a drive. Every move runs in a
// child process, which ends itself when it has not finished after 30 s and so fails the test: no
// move may wait for anything.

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

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"
#include "Support/Unprivileged.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/SystemTrash.h"
#include "ZephaltUITests/TestHome.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;
using test::writeTextFile;

/// The test program's home Trash, emptied, and a folder of files to move to it on the home's file
/// system.
struct TrashHome {
  test::DesktopTrash desktop;
  fs::path trash = desktop.folder();
  TemporaryFolder root;
  fs::path files = root / "files";
  /// The activity log of the moves.
  fs::path log = root / "activity.log";

  TrashHome() { fs::create_directories(files); }
};

/// In the calling child process: points the activity log at `home.log`, and ends the process if
/// `work` is not done within 30 s.
void prepareChild(const TrashHome& home) {
  ::alarm(30);
  ActivityLog::shared().setFile(home.log);
}

/// The messages of the activity log `file`, one a line, without their time stamps; the log is
/// emptied, so the next call sees only what came after.
std::string takeLogMessages(const fs::path& file) {
  std::string messages;
  std::istringstream in(fs::exists(file) ? readFileContents(file) : std::string());
  for (std::string line; std::getline(in, line);) messages += line.substr(line.find(' ') + 1) + "\n";
  fs::remove(file);
  return messages;
}

/// "moved", or "refused" when `moveToTrash` threw; a refusal is added to `refusals`.
std::string trashOutcome(const fs::path& item, TrashRefusals& refusals) {
  try {
    moveToTrash(item);
    return "moved";
  } catch (const TrashRefused& refused) {
    refusals.add(item, refused);
    return "refused";
  }
}

/// `moveToTrash` of each of `items` in a row, as one pass whose refusals go to the activity log;
/// the outcomes, separated by blanks.
std::string trashPass(const std::vector<fs::path>& items) {
  TrashRefusals refusals;
  std::string outcomes;
  for (const auto& item : items) outcomes += (outcomes.empty() ? "" : " ") + trashOutcome(item, refusals);
  refusals.write(ActivityLog::shared());
  return outcomes;
}

/// `trashPass` of `items` in a child process logging to `home.log`.
std::string trashInChild(const TrashHome& home, const std::vector<fs::path>& items) {
  return test::runInChildProcess([&] {
    prepareChild(home);
    return trashPass(items);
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
    ASSERT_EQ(trashInChild(home, {home.files / name}), "moved");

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
  EXPECT_EQ(trashInChild(home, {home.files / "missing\nfile.txt"}), "refused");
  // One line for the file that stayed, with GIO's reason; the line feed in its name is written out.
  std::string logged = takeLogMessages(home.log);
  const std::string start = "trash: could not move " + home.files.string() + "/missing\\x0Afile.txt to the Trash: ";
  EXPECT_TRUE(logged.starts_with(start)) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
  // Missing files in one pass: GIO names each in its reason (a name that is no UTF-8 as it shows
  // it), and all of them make one line, naming the first.
  EXPECT_EQ(trashInChild(home, {home.files / "gone 1.txt", home.files / "\xFF gone 2.txt", home.files / "gone 3.txt"}),
            "refused refused refused");
  logged = takeLogMessages(home.log);
  const std::string first = home.files.string() + "/gone 1.txt";
  EXPECT_TRUE(logged.starts_with("trash: could not move 3 files to the Trash (first: " + first + "): ")) << logged;
  EXPECT_NE(logged.find(first, logged.find("): ")), std::string::npos) << logged;  // GIO's reason names it
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
  ASSERT_EQ(trashInChild(home, {home.files / "a.txt"}), "moved");
  EXPECT_EQ(takeLogMessages(home.log), "");
  EXPECT_EQ(fs::status(home.trash).permissions(), fs::perms::owner_all);
  // A second file of the same name gets an info file of its own, never the first one's.
  writeTextFile(home.files / "a.txt", "second a");
  ASSERT_EQ(trashInChild(home, {home.files / "a.txt"}), "moved");
  EXPECT_EQ(readFileContents(home.trash / "files/a.txt"), "a");
  EXPECT_EQ(std::distance(fs::directory_iterator(home.trash / "info"), fs::directory_iterator()), 2);
}

TEST(SystemTrash, AnInfoFolderThatCannotBeWrittenIsAnErrorNotAHang) {
  // Permission bits stop only a process without root's privileges: the child runs as "nobody"
  // under root, and everything it works in is its own, the home's Trash included.
  TrashHome home;
  writeTextFile(home.files / "a.txt", "a");
  fs::create_directories(home.trash / "files");
  fs::create_directories(home.trash / "info");
  fs::permissions(home.root.path(), fs::perms::all);
  if (::geteuid() == 0) {
    for (const fs::path& folder : {home.root.path(), home.trash}) {
      for (const auto& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
    ASSERT_EQ(::lchown(home.trash.c_str(), 65534, 65534), 0);
  }
  fs::permissions(home.trash / "info", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  const auto outcome = test::runUnprivileged([&] {
    prepareChild(home);
    return trashPass({home.files / "a.txt"});
  });
  EXPECT_EQ(outcome, "refused");
  EXPECT_EQ(readFileContents(home.files / "a.txt"), "a");
  EXPECT_TRUE(fs::is_empty(home.trash / "files"));
  const std::string logged = takeLogMessages(home.log);
  EXPECT_TRUE(logged.starts_with("trash: could not move " + (home.files / "a.txt").string() + " to the Trash: "))
      << logged;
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

/// The files each drive case moves, one after the other.
const std::vector<std::string> driveFiles = {"a.txt", "b.txt", "c.txt"};

/// Writes `driveFiles` on the drive at `drive`, moves them to the Trash one after the other, and
/// tells what happened: the outcomes, the mode of the user's own ".Trash-$uid", every path on the
/// drive, the "Path=" lines of the info files, and the activity log's lines (the drive's path
/// written "<drive>"). Runs in the child that moves.
std::string moveDriveFiles(const TrashHome& home, const fs::path& drive) {
  std::vector<fs::path> items;
  for (const auto& name : driveFiles) {
    writeTextFile(drive / name, "on the drive");
    items.push_back(drive / name);
  }
  const std::string outcomes = trashPass(items);
  const std::string own = ".Trash-" + std::to_string(::geteuid());
  std::string report = outcomes + "\n" + own + ": " + modeText(drive / own) + "\n" + treeOf(drive);
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(drive))
    if (entry.path().extension() == ".trashinfo") paths.push_back(linesOf(entry.path()).at(1));
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) report += path + "\n";
  std::string logged = takeLogMessages(home.log);
  for (const auto& name : {drive.string(), fs::canonical(drive).string()})
    for (std::size_t at; (at = logged.find(name)) != std::string::npos;) logged.replace(at, name.size(), "<drive>");
  return report + logged;
}

/// What `moveDriveFiles` lists for the Trash folder `trash` (relative to the drive) holding every
/// one of `driveFiles`.
std::string filledTrash(const std::string& trash) {
  std::string text = trash + "\n" + trash + "/files\n";
  for (const auto& name : driveFiles) text += trash + "/files/" + name + "\n";
  text += trash + "/info\n";
  for (const auto& name : driveFiles) text += trash + "/info/" + name + ".trashinfo\n";
  for (const auto& name : driveFiles) text += "Path=" + name + "\n";  // the info files' lines
  return text;
}

TEST(SystemTrash, ADrivesOwnTrashIsUsedOnlyWhenItIsTheUsers) {
  TrashHome home;
  const fs::path drive = home.root / "drive";
  const fs::path elsewhere = home.root / "elsewhere";
  fs::create_directories(drive);
  fs::create_directories(elsewhere);
  const std::string uid = std::to_string(::geteuid());
  const std::string own = ".Trash-" + uid;
  std::string stayed;  // the drive's files, still there
  for (const auto& name : driveFiles) stayed += name + "\n";
  // The activity log's one line for the three files that stayed, all refused for `why`.
  const auto refusedLines = [&](const std::string& why) {
    return "trash: could not move 3 files to the Trash (first: <drive>/" + driveFiles[0] +
           "): the drive's Trash folder <drive>/" + own + " " + why + "\n";
  };
  const std::string allMoved = "moved moved moved\n";
  const std::string allRefused = "refused refused refused\n";

  // Each case lays out the drive's top folder, moves three files in a row and tells what
  // happened. The drive lives only in the child's own mount namespace, so the child looks at it
  // itself.
  struct Case {
    const char* name;
    std::function<void()> layOut;
    std::string expected;
  };
  const auto ownWithMode = [&](fs::perms mode) {
    return [&drive, &own, mode] {
      fs::create_directory(drive / own);
      fs::permissions(drive / own, mode, fs::perm_options::replace);
    };
  };
  const std::vector<Case> cases = {
      {"no Trash yet: the user's own is made private", [] {}, allMoved + own + ": 700\n" + filledTrash(own)},
      // What GIO makes on a drive whose file system holds no modes: NTFS shows 0777, FAT and
      // exFAT 0755. Only the user (or root) can make a folder the user owns.
      {"the user's own Trash shown as 0777", ownWithMode(fs::perms::all),
       allMoved + own + ": 777\n" + filledTrash(own)},
      {"the user's own Trash shown as 0755",
       ownWithMode(fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                   fs::perms::others_exec),
       allMoved + own + ": 755\n" + filledTrash(own)},
      {"the user's own Trash belongs to another user",
       [&] {
         ownWithMode(fs::perms::owner_all)();
         ASSERT_EQ(::lchown((drive / own).c_str(), ::geteuid() + 1, ::getegid()), 0);
       },
       allRefused + own + ": 700\n" + own + "\n" + stayed + refusedLines("belongs to another user")},
      {"the user's own Trash is a link to a private folder",
       [&] {
         fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
         fs::create_directory_symlink(elsewhere, drive / own);
       },
       allRefused + own + ": 777\n" + own + "\n" + stayed + refusedLines("is a link")},
      {"a file in the place of the user's own Trash",
       [&] {
         writeTextFile(drive / own, "not a folder");
         fs::permissions(
             drive / own,
             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
             fs::perm_options::replace);
       },
       allRefused + own + ": 644\n" + own + "\n" + stayed + refusedLines("is not a folder")},
      {"a shared Trash with the sticky bit",
       [&] {
         fs::create_directory(drive / ".Trash");
         fs::permissions(drive / ".Trash", fs::perms::all | fs::perms::sticky_bit);
       },
       allMoved + own + ": none\n.Trash\n" + filledTrash(".Trash/" + uid)},
      {"a shared Trash without the sticky bit",
       [&] {
         fs::create_directory(drive / ".Trash");
         fs::permissions(drive / ".Trash", fs::perms::all);
       },
       allMoved + own + ": 700\n.Trash\n" + filledTrash(own)},
      {"a shared Trash that is a link to a sticky folder",
       [&] {
         fs::permissions(elsewhere, fs::perms::all | fs::perms::sticky_bit);
         fs::create_directory_symlink(elsewhere, drive / ".Trash");
       },
       allMoved + own + ": 700\n.Trash\n" + filledTrash(own)},
  };

  const std::string report = test::runInChildProcess([&]() -> std::string {
    prepareChild(home);
    // A mount only this child sees, gone when it ends. A ramfs: GIO takes a tmpfs for a system
    // mount and never trashes there. Mounting and handing a folder to another user take root.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("zephalt-test-drive", drive.c_str(), "ramfs", 0, "mode=0755") != 0)
      return "skip";
    std::string text;
    for (const auto& c : cases) {
      for (const auto& entry : fs::directory_iterator(drive)) fs::remove_all(entry.path());
      for (const auto& entry : fs::directory_iterator(elsewhere)) fs::remove_all(entry.path());
      c.layOut();
      text += std::string("== ") + c.name + "\n" + moveDriveFiles(home, drive);
      if (!fs::is_empty(elsewhere)) text += "something was put through the link\n";
    }
    return text;
  });
  if (report == "skip") GTEST_SKIP() << "no second file system: mounting one takes root";

  std::string expected;
  for (const auto& c : cases) expected += std::string("== ") + c.name + "\n" + c.expected;
  EXPECT_EQ(report, expected);
}

/// The path of the system program `name`: looked up on PATH, then in the folders only root's PATH
/// tends to have; empty when it is not installed.
fs::path systemProgram(const std::string& name) {
  std::string folders = std::getenv("PATH") ? std::getenv("PATH") : "";
  folders += ":/usr/sbin:/sbin";
  std::istringstream in(folders);
  for (std::string folder; std::getline(in, folder, ':');)
    if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0) return fs::path(folder) / name;
  return {};
}

/// A small NTFS image, attached to a loop device and mounted with ntfs-3g at `mountPoint` the way
/// the desktop mounts a drive (owned by `uid` and `gid`, Windows' name rules, no modes of its own:
/// every folder shows as 0777). Unmounted and detached when it goes away, also after a failed
/// test. Takes root, a free loop device and FUSE; `unavailable()` says what was missing.
class NtfsDrive {
 public:
  NtfsDrive(const fs::path& image, const fs::path& mountPoint, uid_t uid, gid_t gid) : mountPoint_(mountPoint) {
    if (::geteuid() != 0) {
      unavailable_ = "mounting a drive image takes root";
      return;
    }
    if (!fs::exists("/dev/fuse")) {
      unavailable_ = "no FUSE (/dev/fuse)";
      return;
    }
    for (const char* name : {"mkntfs", "ntfs-3g", "losetup", "umount"}) {
      programs_.push_back(systemProgram(name));
      if (programs_.back().empty()) {
        unavailable_ = std::string(name) + " is not installed (Debian's ntfs-3g and mount)";
        return;
      }
    }
    std::ofstream(image).close();
    fs::resize_file(image, 8 << 20);
    const auto made = test::runProcess({programs_[0], "--fast", "--force", "--quiet", image});
    EXPECT_EQ(made.exitCode, 0) << made.standardError;
    if (made.exitCode != 0) return;
    const auto attached = test::runProcess({programs_[2], "--find", "--show", image});
    if (attached.exitCode != 0) {
      unavailable_ = "no loop device: " + attached.standardError;
      return;
    }
    loopDevice_ = attached.standardOutput.substr(0, attached.standardOutput.find('\n'));
    const std::string options = "uid=" + std::to_string(uid) + ",gid=" + std::to_string(gid) + ",windows_names";
    const auto mounted = test::runProcess({programs_[1], "-o", options, loopDevice_, mountPoint});
    if (mounted.exitCode != 0) {
      unavailable_ = "ntfs-3g could not mount (FUSE): " + mounted.standardError;
      return;
    }
    mounted_ = true;
  }
  ~NtfsDrive() {
    if (mounted_) {
      const auto unmounted = test::runProcess({programs_[3], mountPoint_});
      EXPECT_EQ(unmounted.exitCode, 0) << unmounted.standardError;
      if (unmounted.exitCode != 0) test::runProcess({programs_[3], "--lazy", mountPoint_});
    }
    // A device still held by ntfs-3g going away is detached as soon as it lets go.
    if (!loopDevice_.empty()) test::runProcess({programs_[2], "--detach", loopDevice_});
  }
  NtfsDrive(const NtfsDrive&) = delete;
  NtfsDrive& operator=(const NtfsDrive&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& unavailable() const { return unavailable_; }

 private:
  fs::path mountPoint_;
  std::vector<fs::path> programs_;  // mkntfs, ntfs-3g, losetup, umount
  std::string loopDevice_;
  bool mounted_ = false;
  std::string unavailable_;
};

TEST(SystemTrash, AnNtfsDriveTakesFileAfterFile) {
  // The desktop's user is not root: the moves run as "nobody", whose drive it is.
  TrashHome home;
  const fs::path drive = home.root / "drive";
  fs::create_directories(drive);
  const uid_t nobody = 65534;
  NtfsDrive ntfs(home.root / "ntfs.img", drive, nobody, nobody);
  if (!ntfs.unavailable().empty()) GTEST_SKIP() << ntfs.unavailable();
  ASSERT_TRUE(ntfs.mounted());
  fs::permissions(home.root.path(), fs::perms::all);

  const auto report = test::runUnprivileged([&] {
    prepareChild(home);
    return moveDriveFiles(home, drive);
  });
  // GIO makes ".Trash-65534" for the first file; the drive shows it as 0777 from then on.
  EXPECT_EQ(report, "moved moved moved\n.Trash-65534: 777\n" + filledTrash(".Trash-65534"));
}

}  // namespace
}  // namespace zephalt
