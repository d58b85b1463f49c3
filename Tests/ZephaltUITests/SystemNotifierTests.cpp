#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QTest>
#include <chrono>

#include "FakeBusService.h"
#include "Support/PrivateBus.h"
#include "ZephaltUI/SystemNotifier.h"

namespace zephalt {
namespace {

using namespace std::chrono_literals;

constexpr auto notifierService = "org.freedesktop.Notifications";
constexpr auto notifierPath = "/org/freedesktop/Notifications";

/// A notifier on a private bus of its own; each test decides who serves notifications there.
class SystemNotifierTest : public ::testing::Test {
 protected:
  void TearDown() override { QDBusConnection::disconnectFromBus("notifier-client"); }

  SystemNotifier notifierOnBus() {
    return SystemNotifier(QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), "notifier-client"));
  }

  QString address() const { return QString::fromStdString(bus_.address()); }

  test::PrivateBus bus_;
};

TEST_F(SystemNotifierTest, SendsTitleAndBodyToTheNotificationServer) {
  test::FakeBusService server(address(), notifierService, notifierPath, QVariantList{uint(7)});
  SystemNotifier notifier = notifierOnBus();
  notifier.notify("Ready to download", "Your files from “Trip 2024” are ready.");

  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls().isEmpty(); }, 5000));
  const auto call = server.calls().front();
  EXPECT_EQ(call.interface, "org.freedesktop.Notifications");
  EXPECT_EQ(call.member, "Notify");
  ASSERT_EQ(call.arguments.size(), 8);
  EXPECT_EQ(call.arguments[0].toString(), "Zephalt");
  EXPECT_EQ(call.arguments[1].toUInt(), 0u);  // a new notification, replacing none
  EXPECT_EQ(call.arguments[3].toString(), "Ready to download");
  EXPECT_EQ(call.arguments[4].toString(), "Your files from “Trip 2024” are ready.");
  EXPECT_EQ(call.arguments[5].toStringList(), QStringList());
  const auto hints = qdbus_cast<QVariantMap>(call.arguments[6]);
  EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");
  EXPECT_EQ(call.arguments[7].toInt(), -1);  // the server's default time-out
}

TEST_F(SystemNotifierTest, NamesGoOutAsTextNeverAsMarkup) {
  // Servers may read the body (and some the summary) as markup: a folder name must not become a
  // bold word, a link or an image there.
  test::FakeBusService server(address(), notifierService, notifierPath, QVariantList{uint(7)});
  SystemNotifier notifier = notifierOnBus();
  const std::string name = "Tom & <b>Jerry</b> <a href=\"x\">y</a> <img src=\"file:///etc/passwd\">";
  notifier.notify("Ready: " + name, "Your files from \u201C" + name + "\u201D are ready to download.");

  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls().isEmpty(); }, 5000));
  const auto call = server.calls().front();
  ASSERT_EQ(call.arguments.size(), 8);
  const QString escaped =
      "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt; &lt;a href=\"x\"&gt;y&lt;/a&gt; &lt;img src=\"file:///etc/passwd\"&gt;";
  EXPECT_EQ(call.arguments[3].toString(), "Ready: " + escaped);
  EXPECT_EQ(call.arguments[4].toString(), "Your files from \u201C" + escaped + "\u201D are ready to download.");
}

TEST_F(SystemNotifierTest, AHungServerDoesNotHoldUpTheCaller) {
  test::FakeBusService server(address(), notifierService, notifierPath, std::nullopt);  // never answers
  SystemNotifier notifier = notifierOnBus();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) notifier.notify("Ready to download", "Body");
  // Waiting for an answer would take the bus's 25-second time-out per call.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == 3; }, 5000));
}

TEST_F(SystemNotifierTest, WithoutAServerNothingHappens) {
  SystemNotifier notifier = notifierOnBus();
  EXPECT_NO_THROW(notifier.notify("Ready to download", "Body"));
  // A server that comes later is not sent the old notification.
  test::FakeBusService late(address(), notifierService, notifierPath);
  QTest::qWait(200);
  EXPECT_TRUE(late.calls().isEmpty());
}

TEST(SystemNotifier, WithoutABusNothingHappens) {
  SystemNotifier notifier{QDBusConnection(QStringLiteral("never-connected"))};
  EXPECT_NO_THROW(notifier.notify("Ready to download", "Body"));
}

}  // namespace
}  // namespace zephalt
