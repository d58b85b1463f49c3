#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "FakeBusService.h"
#include "FileURLCatcher.h"
#include "Support/PrivateBus.h"
#include "Support/TemporaryFolder.h"
#include "WidgetTesting.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/SystemAmazonPhotosHelper.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::FileURLCatcher;
using test::TemporaryFolder;
using test::writeTextFile;

const QColor brandBlue(29, 101, 133);
constexpr int jpegTolerance = 8;  // JPEG is lossy

QImage decoded(const QByteArray& bytes) { return QImage::fromData(bytes, "JPEG"); }

QImage decodedFile(const fs::path& path) { return QImage(QString::fromStdString(path.string()), "JPEG"); }

/// A helper whose probe looks only into a temporary folder, with no bus.
class AmazonPhotosTest : public ::testing::Test {
 protected:
  AmazonAppProbe probe() const { return {{root_ / "home-data", root_ / "system-data"}, root_ / "proc"}; }
  SystemAmazonPhotosHelper helper(const fs::path& folder) {
    return SystemAmazonPhotosHelper(folder, probe(), QDBusConnection(QStringLiteral("never-connected")));
  }
  void installApp(std::string_view exec, const fs::path& dataDir = "system-data") {
    writeTextFile(root_ / dataDir / "applications/com.amazon.clouddrive.mac.desktop",
                  "[Desktop Entry]\nType=Application\nName=Amazon Photos\nExec=" + std::string(exec) + "\n");
  }

  TemporaryFolder root_;
};

TEST_F(AmazonPhotosTest, InstalledWhenItsDesktopEntryIsFound) {
  auto amazon = helper(root_ / "photos");
  EXPECT_FALSE(amazon.isAmazonAppInstalled());
  installApp("amazon-photos %U");
  EXPECT_TRUE(amazon.isAmazonAppInstalled());
  writeTextFile(root_ / "home-data/applications/com.amazon.clouddrive.mac.desktop", "[Desktop Entry]\nHidden=true\n");
  EXPECT_FALSE(amazon.isAmazonAppInstalled());
}

TEST_F(AmazonPhotosTest, RunningWhenAProcessIsInItsApplicationUnit) {
  auto amazon = helper(root_ / "photos");
  writeTextFile(root_ / "proc/1/cgroup", "0::/init.scope\n");
  EXPECT_FALSE(amazon.isAmazonAppRunning());
  writeTextFile(root_ / "proc/4711/cgroup",
                "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                "app-gnome-com.amazon.clouddrive.mac-4711.scope\n");
  EXPECT_TRUE(amazon.isAmazonAppRunning());
}

TEST_F(AmazonPhotosTest, OpeningStartsTheEntrysProgramWithoutAShell) {
  // Quoted, with characters a shell would act on: the program must get them as they are.
  const fs::path marker = root_ / "opened $HOME; rm x";
  installApp("touch \"" + (root_ / "opened \\\\$HOME; rm x").string() + "\" %U");
  helper(root_ / "photos").openAmazonApp();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(marker); }, 10000));
}

TEST_F(AmazonPhotosTest, OpeningWithoutTheAppDoesNothing) {
  EXPECT_NO_THROW(helper(root_ / "photos").openAmazonApp());
  installApp("\"unclosed");
  EXPECT_NO_THROW(helper(root_ / "photos").openAmazonApp());
}

TEST(AmazonTestPhoto, IsTheBrandBlueWithAWhiteCircle) {
  const QImage image = decoded(SystemAmazonPhotosHelper::testJPEG());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(600, 600));
  for (const QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 599), QPoint(599, 599)})
    EXPECT_TRUE(test::colorNear(image.pixelColor(corner), brandBlue, jpegTolerance)) << corner.x() << "," << corner.y();
  EXPECT_TRUE(test::colorNear(image.pixelColor(300, 300), Qt::white, jpegTolerance));
  // The circle spans 175…425 on both axes.
  EXPECT_TRUE(test::colorNear(image.pixelColor(185, 300), Qt::white, jpegTolerance));
  EXPECT_TRUE(test::colorNear(image.pixelColor(300, 415), Qt::white, jpegTolerance));
  EXPECT_TRUE(test::colorNear(image.pixelColor(165, 300), brandBlue, jpegTolerance));
  EXPECT_TRUE(test::colorNear(image.pixelColor(190, 190), brandBlue, jpegTolerance));  // outside, in the corner
}

TEST_F(AmazonPhotosTest, TheTestPhotoIsWrittenOnceIntoANewFolder) {
  const fs::path folder = root_ / "Pictures/Zephalt for Amazon Photos";
  auto amazon = helper(folder);
  const fs::path photo = amazon.writeTestPhoto();
  EXPECT_EQ(photo, folder / "Zephalt test photo.jpg");
  const QImage image = decodedFile(photo);
  EXPECT_EQ(image.size(), QSize(600, 600));

  // The user edited it: a second call hands back the same file untouched.
  writeTextFile(photo, "edited by the user");
  EXPECT_EQ(amazon.writeTestPhoto(), photo);
  EXPECT_EQ(readFileContents(photo), "edited by the user");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(AmazonPhotosTest, AFolderUnderARegularFileIsAFileErrorAndWritesNothing) {
  writeTextFile(root_ / "Pictures", "not a folder");
  auto amazon = helper(root_ / "Pictures/Zephalt for Amazon Photos");
  EXPECT_THROW(amazon.writeTestPhoto(), fs::filesystem_error);
  EXPECT_EQ(readFileContents(root_ / "Pictures"), "not a folder");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_.path()), fs::directory_iterator()), 1);
}

TEST_F(AmazonPhotosTest, ALinkAtThePhotosNameIsNeverFollowed) {
  const fs::path folder = root_ / "photos";
  fs::create_directories(folder);
  const fs::path photo = folder / "Zephalt test photo.jpg";

  // A link to nowhere: writing through it would create the target.
  fs::create_symlink(root_ / "elsewhere.jpg", photo);
  EXPECT_THROW(helper(folder).writeTestPhoto(), fs::filesystem_error);
  EXPECT_FALSE(fs::exists(root_ / "elsewhere.jpg"));
  EXPECT_TRUE(fs::is_symlink(photo));

  // A link to the user's file: that file stays as it is.
  fs::remove(photo);
  writeTextFile(root_ / "mine.jpg", "the user's own");
  fs::create_symlink(root_ / "mine.jpg", photo);
  EXPECT_EQ(helper(folder).writeTestPhoto(), photo);
  EXPECT_EQ(readFileContents(root_ / "mine.jpg"), "the user's own");
}

/// Revealing on a private bus where the test decides whether a file manager runs.
class RevealFolderTest : public AmazonPhotosTest {
 protected:
  void TearDown() override { QDBusConnection::disconnectFromBus("reveal-client"); }
  SystemAmazonPhotosHelper helperOnBus(const fs::path& folder) {
    return SystemAmazonPhotosHelper(folder, probe(), QDBusConnection::connectToBus(address(), "reveal-client"));
  }
  QString address() const { return QString::fromStdString(bus_.address()); }
  test::PrivateBus bus_;
};

TEST_F(RevealFolderTest, AsksTheFileManagerToShowTheFolder) {
  test::FakeBusService fileManager(address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1");
  FileURLCatcher fallback;
  const fs::path folder = root_ / "Pictures/Zephalt for Amazon Photos";
  helperOnBus(folder).revealFolder();
  EXPECT_TRUE(fs::is_directory(folder));

  ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.calls().isEmpty(); }, 5000));
  const auto call = fileManager.calls().front();
  EXPECT_EQ(call.interface, "org.freedesktop.FileManager1");
  EXPECT_EQ(call.member, "ShowItems");
  ASSERT_EQ(call.arguments.size(), 2);
  const QString expected = QUrl::fromLocalFile(QString::fromStdString(folder.string())).toString(QUrl::FullyEncoded);
  EXPECT_EQ(call.arguments[0].toStringList(), QStringList{expected});
  EXPECT_TRUE(expected.endsWith("/Pictures/Zephalt%20for%20Amazon%20Photos")) << expected.toStdString();
  QTest::qWait(100);
  EXPECT_TRUE(fallback.opened.isEmpty());
}

TEST_F(RevealFolderTest, WithoutAFileManagerTheFolderIsOpened) {
  FileURLCatcher fallback;
  const fs::path folder = root_ / "photos";
  helperOnBus(folder).revealFolder();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fallback.opened.isEmpty(); }, 5000));
  EXPECT_EQ(fallback.opened.front(), QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

TEST_F(RevealFolderTest, FromAWorkerThreadAndWithoutABus) {
  FileURLCatcher fallback;
  auto amazon = helper(root_ / "photos");
  std::thread worker([&] { amazon.revealFolder(); });
  worker.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fallback.opened.isEmpty(); }, 5000));
  EXPECT_TRUE(fs::is_directory(root_ / "photos"));
}

TEST_F(RevealFolderTest, AFolderThatCannotBeMadeIsStillShown) {
  test::FakeBusService fileManager(address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1");
  writeTextFile(root_ / "Pictures", "not a folder");
  EXPECT_NO_THROW(helperOnBus(root_ / "Pictures/photos").revealFolder());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !fileManager.calls().isEmpty(); }, 5000));
}

TEST(AmazonPhotosFolder, LivesInTheXDGPicturesFolder) {
  TemporaryFolder config;
  writeTextFile(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string previous = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  const fs::path folder = defaultAmazonPhotosFolder();
  if (saved)
    ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(folder, fs::path(QDir::homePath().toStdString()) / "Bilder/Zephalt for Amazon Photos");
}

}  // namespace
}  // namespace zephalt
