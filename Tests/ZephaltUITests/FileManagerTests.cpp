/*
 * Checks how revealInFileManager shows an item. When a fake org.freedesktop.FileManager1 is on a
 * private bus, it must get one ShowItems call with the item's encoded file URL and the fallback
 * must stay unused. When no such service is on the bus, or the connection was never made, the
 * parent folder must go to the desktop's file-URL handler, which FileURLCatcher takes over. The
 * fixture gives the client connection a fixed name so TearDown can drop it after each test.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <string>

#include "FakeBusService.h"
#include "FileURLCatcher.h"
#include "Support/PrivateBus.h"
#include "ZephaltUI/FileManager.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

QUrl url(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

/// Revealing on a private bus where the test decides whether a file manager runs.
class RevealInFileManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { QDBusConnection::disconnectFromBus("reveal-item-client"); }
  QDBusConnection client() const {
    // A named connection is reused by name, so every client() call within one test returns the
    // same connection that TearDown later disconnects.
    return QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "reveal-item-client");
  }
  QString address() const { return QString::fromStdString(bus_.address()); }
  test::PrivateBus bus_;
};

TEST_F(RevealInFileManagerTest, AsksTheFileManagerToShowTheItemSelected) {
  test::FakeBusService fileManager(address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1");
  test::FileURLCatcher fallback;
  // Quotes, blanks and a semicolon reach the file manager as one encoded URL, never as a command.
  const std::string item = "/home/ana/Old \"Projects\"; rm -rf ~";
  revealInFileManager(item, client());
  // The call reaches the fake on the bus asynchronously, so the test polls for up to five seconds
  // instead of reading calls() at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.calls().isEmpty(); }, 5000));
  const auto call = fileManager.calls().front();
  EXPECT_EQ(call.member, "ShowItems");
  ASSERT_EQ(call.arguments.size(), 2);
  // The first argument is a one-element list holding the URL in fully encoded form, so the quote
  // and blank characters arrive percent-encoded.
  EXPECT_EQ(call.arguments[0].toStringList(), QStringList{url(item).toString(QUrl::FullyEncoded)});
  // A short pause gives a wrongly started fallback time to reach the catcher before the test
  // checks that nothing was opened.
  QTest::qWait(100);
  EXPECT_TRUE(fallback.opened.isEmpty());
}

TEST_F(RevealInFileManagerTest, WithoutAFileManagerTheParentFolderIsOpened) {
  test::FileURLCatcher fallback;
  const struct {
    const char* item;
    const char* opened;
  } cases[] = {{"/home/ana/Movies/2019 Trip", "/home/ana/Movies"}, {"/home/ana/Movies/", "/home/ana"}, {"/", "/"}};
  for (const auto& c : cases) {
    // The catcher is shared across the cases, so it is emptied before each one and front() then
    // belongs to the current case.
    fallback.opened.clear();
    revealInFileManager(c.item, client());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fallback.opened.isEmpty(); }, 5000)) << c.item;
    EXPECT_EQ(fallback.opened.front(), url(c.opened)) << c.item;
  }
}

TEST_F(RevealInFileManagerTest, WithoutABusTheParentFolderIsOpened) {
  test::FileURLCatcher fallback;
  // A connection under a name that was never connected is not connected, and this must lead to the
  // same parent-folder fallback.
  revealInFileManager("/srv/data/file.txt", QDBusConnection(QStringLiteral("never-connected")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fallback.opened.isEmpty(); }, 5000));
  EXPECT_EQ(fallback.opened.front(), url("/srv/data"));
}

}  // namespace
}  // namespace zephalt
