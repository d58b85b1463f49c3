#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/RecentFiles.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::TemporaryFolder;

using test::utc;

constexpr std::string_view list = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/My%20Docs/r%C3%A9sum%C3%A9.pdf" added="2023-01-02T08:00:00.5Z"
            modified="2023-01-05T10:00:00.123456Z" visited="2023-01-03T00:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="application/pdf"/>
      <bookmark:applications>
        <bookmark:application name="Viewer" exec="&apos;viewer %u&apos;" modified="2023-02-01T12:00:00Z" count="3"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
  <bookmark added="2023-01-05T09:00:00Z" href="file:///home/u/100%2525%20done.txt"/>
  <bookmark href="file://localhost/home/u/plain.txt" modified="2023-01-05T10:00:00+02:00"/>
  <bookmark href="file:///home/u/old.txt" modified="2022-12-31T23:59:59Z"/>
  <bookmark href="file:///home/u/legacy.txt" modified="2020-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><bookmark:applications>
      <bookmark:application name="Editor" exec="editor %u" timestamp="1680000000" count="1"/>
    </bookmark:applications></metadata></info>
  </bookmark>
  <bookmark href="file:///home/u2/elsewhere.txt" modified="2023-06-01T00:00:00Z"/>
  <bookmark href="file:///home/u" modified="2023-06-01T00:00:00Z"/>
  <bookmark href="file://server/home/u/remote.txt" modified="2023-06-01T00:00:00Z"/>
  <bookmark href="https://example.com/home/u/page.html" modified="2023-06-01T00:00:00Z"/>
  <bookmark href="file:///home/u/broken%2.txt" modified="2023-06-01T00:00:00Z"/>
  <bookmark href="file:///mnt/disk/video.mkv" modified="2023-03-01T00:00:00Z"/>
</xbel>
)";

class RecentFilesFixture : public ::testing::Test {
 protected:
  void SetUp() override { test::writeTextFile(listFile, list); }
  TemporaryFolder folder;
  fs::path listFile = folder / "recently-used.xbel";
};

TEST_F(RecentFilesFixture, ReadsExactPathsAndTheLatestDateUnderTheRoots) {
  const DesktopRecentFiles source(listFile);
  // The since date counts to the whole second, so 08:00:00 is at or after 2023-01-05T08:00:00.9.
  const auto dates = source.lastOpened({"/home/u/", "/mnt/disk", "/home/u"}, utc(2023, 1, 5, 8) + milliseconds{900});
  const std::unordered_map<std::string, Date> expected{
      {"/home/u/My Docs/r\xC3\xA9sum\xC3\xA9.pdf", utc(2023, 2, 1, 12)},
      {"/home/u/100%25 done.txt", utc(2023, 1, 5, 9)},
      {"/home/u/plain.txt", utc(2023, 1, 5, 8)},
      {"/home/u/legacy.txt", Date{seconds{1'680'000'000}}},
      {"/mnt/disk/video.mkv", utc(2023, 3, 1)},
  };
  EXPECT_EQ(dates, expected);
}

TEST_F(RecentFilesFixture, SinceDateAndRootsNarrowTheAnswer) {
  const DesktopRecentFiles source(listFile);
  EXPECT_TRUE(source.lastOpened({}, distantPast()).empty());
  EXPECT_EQ(source.lastOpened({"/mnt"}, utc(2023, 3, 1)).size(), 1u);
  EXPECT_TRUE(source.lastOpened({"/mnt"}, utc(2023, 3, 1, 0, 0, 1)).empty());
  const auto all = source.lastOpened({"/"}, distantPast());
  EXPECT_EQ(all.size(), 8u);
  EXPECT_EQ(all.at("/home/u/old.txt"), utc(2022, 12, 31, 23, 59, 59));
  EXPECT_TRUE(all.contains("/home/u2/elsewhere.txt"));
  EXPECT_TRUE(all.contains("/home/u"));
  EXPECT_FALSE(source.lastOpened({"/home/u"}, distantPast()).contains("/home/u"));
  EXPECT_TRUE(source.isIndexed("/mnt/disk/anything"));
}

TEST(RecentFiles, MissingOrBrokenListGivesNoDatesAndNoIndex) {
  TemporaryFolder folder;
  const DesktopRecentFiles missing(folder / "recently-used.xbel");
  EXPECT_TRUE(missing.lastOpened({"/"}, distantPast()).empty());
  EXPECT_FALSE(missing.isIndexed("/"));

  test::writeTextFile(folder / "broken.xbel", R"(<xbel><bookmark href="file:///a" modified="2023-01-01T00:00:00Z">)");
  const DesktopRecentFiles broken(folder / "broken.xbel");
  EXPECT_TRUE(broken.lastOpened({"/"}, distantPast()).empty());
  EXPECT_FALSE(broken.isIndexed("/"));

  test::writeTextFile(folder / "empty.xbel", R"(<?xml version="1.0"?><xbel version="1.0"/>)");
  EXPECT_TRUE(DesktopRecentFiles(folder / "empty.xbel").isIndexed("/"));
  EXPECT_FALSE(DesktopRecentFiles(fs::path()).isIndexed("/"));

  // A pipe without a writer and an endless device are neither waited for nor read.
  ASSERT_EQ(::mkfifo((folder / "pipe.xbel").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / "zero.xbel");
  for (const auto* name : {"pipe.xbel", "zero.xbel"}) {
    const DesktopRecentFiles hostile(folder / name);
    EXPECT_TRUE(hostile.lastOpened({"/"}, distantPast()).empty()) << name;
    EXPECT_FALSE(hostile.isIndexed("/")) << name;
  }
}

TEST(RecentFiles, ListLivesInTheDataHome) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(DesktopRecentFiles::defaultListFile(), fs::path("/data/home/recently-used.xbel"));
  ::setenv("XDG_DATA_HOME", "relative/path", 1);
  EXPECT_EQ(DesktopRecentFiles::defaultListFile(), fs::path("/home/someone/.local/share/recently-used.xbel"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DesktopRecentFiles::defaultListFile(), fs::path("/home/someone/.local/share/recently-used.xbel"));
  savedData ? ::setenv("XDG_DATA_HOME", data.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

TEST(RecentFiles, DemoSourceHasNoDatesAndIndexesEverything) {
  const DemoRecentFiles demo;
  EXPECT_TRUE(demo.lastOpened({"/"}, distantPast()).empty());
  EXPECT_TRUE(demo.isIndexed("/Volumes/anything"));
}

}  // namespace
}  // namespace zephalt
