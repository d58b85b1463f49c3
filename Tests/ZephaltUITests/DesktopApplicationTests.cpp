/*
 * Checks the desktop-entry and systemd-unit helpers. parseDesktopEntry reads the [Desktop Entry]
 * group of a .desktop text, and launchArguments turns its Exec line into an exact argument list.
 * findDesktopEntry searches data folders in the order given. isApplicationUnit and
 * isApplicationRunning tell, from unit names in per-process cgroup files, whether an application
 * with a given id runs. The filesystem cases lay out data folders and a process tree in temporary
 * folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Support/TemporaryFolder.h"
#include "ZephaltUI/DesktopApplication.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;
using test::TemporaryFolder;
using test::writeTextFile;

// The entry files below are named after it, id plus .desktop, and the unit names carry it too.
constexpr std::string_view id = "com.example.Photos";

TEST(DesktopEntry, ReadsTheEntryGroupOnly) {
  // The text mixes in what must be passed over or undone: a comment, spaces around = that get
  // trimmed, a \s escape, a localized Name[de], a CRLF ending, a second Name, and a second group
  // with keys of its own.
  const auto entry = parseDesktopEntry(
      "# a comment\n"
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name = Example\\sPhotos \n"
      "Name[de]=Beispiel\n"
      "Exec=photos \"a\\\\\\\\b\" %U\r\n"
      "Icon=example-photos\n"
      "Name=Second name\n"
      "Path=/opt/example\n"
      "\n"
      "[Desktop Action New]\n"
      "Exec=other\n"
      "Hidden=true\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Example Photos");  // the first Name counts, escapes undone
  // One level of backslash escaping is undone here, so the file's four backslashes become two; the
  // quotes stay in for launchArguments to split.
  EXPECT_EQ(entry->exec, "photos \"a\\\\b\" %U");
  EXPECT_EQ(entry->icon, "example-photos");
  EXPECT_EQ(entry->workingDirectory, "/opt/example");
  EXPECT_FALSE(entry->hidden);  // Hidden belongs to another group
  EXPECT_FALSE(parseDesktopEntry("[Desktop Action New]\nExec=x\n"));
  EXPECT_FALSE(parseDesktopEntry(""));
}

TEST(DesktopEntry, ExecLinesBecomeExactArgumentLists) {
  DesktopEntry entry;
  entry.name = "Example Photos";
  entry.icon = "example-photos";
  entry.file = "/usr/share/applications/com.example.Photos.desktop";
  // Field codes for files and URLs are dropped, even inside a word, where --file= stays. Quotes
  // group words and undo \", \$, \` and \\, and %% gives %. %i gives --icon and the icon, %c the
  // name and %k the entry's file. Shell signs are plain characters split on spaces, and an
  // unclosed quote or an empty result gives no arguments.
  const std::pair<std::string, Arguments> cases[] = {
      {"photos", {"photos"}},
      {"  /opt/photos/bin/photos   --quiet ", {"/opt/photos/bin/photos", "--quiet"}},
      {"photos %U", {"photos"}},
      {"photos %f --then %F %u", {"photos", "--then"}},
      {"photos --file=%f", {"photos", "--file="}},
      {"photos \"two words\" plain", {"photos", "two words", "plain"}},
      {R"(photos "say \"hi\" \$HOME \`x\` \\")", {"photos", R"(say "hi" $HOME `x` \)"}},
      {"photos \"\"", {"photos", ""}},
      {"photos a\"b c\"d", {"photos", "ab cd"}},
      {"photos 100%% \"50%%\"", {"photos", "100%", "50%"}},
      {"photos %i %c", {"photos", "--icon", "example-photos", "Example Photos"}},
      {"photos --name=%c --from=%k", {"photos", "--name=Example Photos", "--from=" + entry.file.string()}},
      {"photos $(rm -rf ~); echo `id` | tee >x", {"photos", "$(rm", "-rf", "~);", "echo", "`id`", "|", "tee", ">x"}},
      {"photos \"unclosed", {}},
      {"", {}},
      {"%U", {}},
  };
  for (const auto& [exec, expected] : cases) {
    entry.exec = exec;
    EXPECT_EQ(launchArguments(entry), expected) << exec;
  }
  entry.exec = "photos %i";
  entry.icon.clear();
  EXPECT_EQ(launchArguments(entry), Arguments{"photos"});  // no icon, no --icon
}

TEST(DesktopEntry, TheFirstDataFolderWithTheEntryWins) {
  TemporaryFolder home, system, other;
  writeTextFile(system / "applications/com.example.Photos.desktop", "[Desktop Entry]\nName=System\nExec=photos\n");
  writeTextFile(other / "applications/com.example.Other.desktop", "[Desktop Entry]\nName=Other\nExec=other\n");

  // home comes first in the list, so once it holds an entry of its own, that entry wins over
  // system's.
  auto found = findDesktopEntry({home.path(), system.path()}, id);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "System");
  EXPECT_EQ(found->file, system / "applications/com.example.Photos.desktop");

  writeTextFile(home / "applications/com.example.Photos.desktop", "[Desktop Entry]\nName=Mine\nExec=photos\n");
  EXPECT_EQ(findDesktopEntry({home.path(), system.path()}, id)->name, "Mine");

  // The user hid the application: the system's entry does not come back.
  writeTextFile(home / "applications/com.example.Photos.desktop", "[Desktop Entry]\nHidden=true\n");
  EXPECT_FALSE(findDesktopEntry({home.path(), system.path()}, id));

  // A folder without the entry, a folder that does not exist and an empty list all find nothing.
  EXPECT_FALSE(findDesktopEntry({other.path(), "/nonexistent/zephalt"}, id));
  EXPECT_FALSE(findDesktopEntry({}, id));

  // A pipe or an endless device by that name is passed over, neither waited for nor read.
  fs::remove(home / "applications/com.example.Photos.desktop");
  ASSERT_EQ(::mkfifo((home / "applications/com.example.Photos.desktop").c_str(), 0600), 0);
  EXPECT_EQ(findDesktopEntry({home.path(), system.path()}, id)->name, "System");
  fs::remove(home / "applications/com.example.Photos.desktop");
  fs::create_symlink("/dev/zero", home / "applications/com.example.Photos.desktop");
  EXPECT_EQ(findDesktopEntry({home.path(), system.path()}, id)->name, "System");
}

TEST(ApplicationUnits, NamesFollowTheSystemdApplicationScheme) {
  // Accepted forms are app-, an optional launcher part and the id, then -random.scope,
  // @random.service, or just .service or .scope. Refused are an id followed by more letters or by
  // .Viewer, another id, a missing app- prefix and a .slice suffix.
  const std::pair<std::string_view, bool> cases[] = {
      {"app-gnome-com.example.Photos-4242.scope", true},
      {"app-flatpak-com.example.Photos-4242.scope", true},
      {"app-com.example.Photos-a1b2c3.scope", true},
      {"app-com.example.Photos@a1b2c3.service", true},
      {"app-kde-com.example.Photos@a1b2c3.service", true},
      {"app-com.example.Photos.service", true},
      {"app-com.example.Photos.scope", true},
      {"app-gnome-com.example.PhotosViewer-4242.scope", false},
      {"app-gnome-com.example.Photos.Viewer-4242.scope", false},
      {"app-gnome-org.other.App-4242.scope", false},
      {"com.example.Photos.scope", false},
      {"session-2.scope", false},
      {"app.slice", false},
      {"app-gnome-com.example.Photos-4242.slice", false},
  };
  for (const auto& [unit, expected] : cases) EXPECT_EQ(isApplicationUnit(unit, id), expected) << unit;
  // A dash in the id is escaped in unit names.
  EXPECT_EQ(systemdEscaped("org.example.my-app"), "org.example.my\\x2dapp");
  EXPECT_TRUE(isApplicationUnit("app-gnome-org.example.my\\x2dapp-7.scope", "org.example.my-app"));
  // The unit name carries the escaped dash, so a name with the plain dash does not match.
  EXPECT_FALSE(isApplicationUnit("app-gnome-org.example.my-app-7.scope", "org.example.my-app"));
}

TEST(ApplicationUnits, RunningMeansAProcessInOneOfItsUnits) {
  TemporaryFolder processes;
  // The folder is laid out like /proc, with a numeric folder per process holding a cgroup file.
  // self is passed over as it is no pid, and 977, with no cgroup file, counts as a process that
  // has ended.
  writeTextFile(processes / "1/cgroup", "0::/init.scope\n");
  writeTextFile(processes / "812/cgroup",
                "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.other.App-3.scope\n");
  writeTextFile(processes / "self/cgroup", "0::/user.slice/app-gnome-com.example.Photos-1.scope\n");  // not a pid
  std::filesystem::create_directories(processes / "977");                                             // ended meanwhile
  EXPECT_FALSE(isApplicationRunning(processes.path(), id));

  // A cgroup file may hold several lines; this one matches on its 0:: line.
  writeTextFile(processes / "2051/cgroup",
                "12:pids:/user.slice\n"
                "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-com.example.Photos-2051.scope\n");
  EXPECT_TRUE(isApplicationRunning(processes.path(), id));
  EXPECT_FALSE(isApplicationRunning(processes / "missing", id));
}

TEST(ApplicationUnits, TheRealProcessListCanBeRead) {
  // Reads the real /proc, where no unit carries this id, so the answer must be false.
  EXPECT_FALSE(isApplicationRunning("/proc", "org.zephalt.NoSuchApplication"));
}

}  // namespace
}  // namespace zephalt
