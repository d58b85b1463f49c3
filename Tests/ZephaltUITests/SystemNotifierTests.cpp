#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>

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

/// The Notify calls a server received, oldest first.
QList<test::ReceivedCall> notifyCalls(const test::FakeBusService& server) {
  QList<test::ReceivedCall> calls;
  for (const test::ReceivedCall& call : server.calls())
    if (call.member == "Notify") calls.append(call);
  return calls;
}

/// A notification server that answers GetCapabilities with `capabilities` and Notify with an id.
std::unique_ptr<test::FakeBusService> serverWith(const QString& address, const QStringList& capabilities) {
  auto server = std::make_unique<test::FakeBusService>(address, notifierService, notifierPath, QVariantList{uint(7)});
  server->setReply("GetCapabilities", QVariantList{capabilities});
  return server;
}

TEST_F(SystemNotifierTest, SendsTitleAndBodyToTheNotificationServer) {
  auto server = serverWith(address(), {"body", "sound"});
  SystemNotifier notifier = notifierOnBus();
  notifier.notify("Ready to download", "Your files from “Trip 2024” are ready.");

  ASSERT_TRUE(QTest::qWaitFor([&] { return !notifyCalls(*server).isEmpty(); }, 5000));
  EXPECT_EQ(server->calls().front().member, "GetCapabilities");  // asked first
  const auto call = notifyCalls(*server).front();
  EXPECT_EQ(call.interface, "org.freedesktop.Notifications");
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

TEST_F(SystemNotifierTest, TheBodyIsMarkupOnlyForAServerThatReadsItSoAndTheSummaryNever) {
  // The summary is plain text by the standard; the body is markup only where the server lists
  // "body-markup". Escaped for any other server, "&" would show as "&amp;".
  const std::string name = "Tom & <b>Jerry</b> <a href=\"x\">y</a> <img src=\"file:///etc/passwd\">";
  const QString plain = QString::fromStdString(name);
  const QString escaped =
      "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt; &lt;a href=\"x\"&gt;y&lt;/a&gt; &lt;img src=\"file:///etc/passwd\"&gt;";
  const struct {
    QStringList capabilities;
    QString body;
  } cases[] = {
      {{"body", "body-markup", "body-hyperlinks"}, escaped},
      {{"body", "body-hyperlinks"}, plain},
      {{}, plain},
  };
  for (const auto& c : cases) {
    auto server = serverWith(address(), c.capabilities);
    SystemNotifier notifier = notifierOnBus();
    notifier.notify("Ready: " + name, "Your files from \u201C" + name + "\u201D are ready to download.");
    notifier.notify(name, name);  // the second one goes out on the answer already known

    ASSERT_TRUE(QTest::qWaitFor([&] { return notifyCalls(*server).size() == 2; }, 5000));
    const auto calls = notifyCalls(*server);
    EXPECT_EQ(calls[0].arguments[3].toString(), "Ready: " + plain) << c.capabilities.join(' ').toStdString();
    EXPECT_EQ(calls[0].arguments[4].toString(), "Your files from \u201C" + c.body + "\u201D are ready to download.")
        << c.capabilities.join(' ').toStdString();
    EXPECT_EQ(calls[1].arguments[3].toString(), plain);
    EXPECT_EQ(calls[1].arguments[4].toString(), c.body);
  }
}

TEST_F(SystemNotifierTest, TheServerIsAskedOnceFromAnyThread) {
  auto server = serverWith(address(), {"body", "body-markup"});
  SystemNotifier notifier = notifierOnBus();
  // Raised on threads that run no event loop: the answer is taken in on this one.
  std::thread first([&] { notifier.notify("1", "a & b"); });
  first.join();
  std::thread second([&] { notifier.notify("2", "c"); });
  second.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifyCalls(*server).size() == 2; }, 5000));
  notifier.notify("3", "d");
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifyCalls(*server).size() == 3; }, 5000));
  QStringList members;
  for (const auto& call : server->calls()) members << call.member + " " + call.arguments.value(3).toString();
  EXPECT_EQ(members, QStringList({"GetCapabilities ", "Notify 1", "Notify 2", "Notify 3"}));
  EXPECT_EQ(notifyCalls(*server)[0].arguments[4].toString(), "a &amp; b");
}

TEST_F(SystemNotifierTest, AHungServerDoesNotHoldUpTheCaller) {
  test::FakeBusService server(address(), notifierService, notifierPath, std::nullopt);  // never answers
  SystemNotifier notifier = notifierOnBus();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) notifier.notify("Ready to download", "Body");
  // Waiting for an answer would take the bus's 25-second time-out per call.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.calls().isEmpty(); }, 5000));
  QTest::qWait(200);
  ASSERT_EQ(server.calls().size(), 1);  // asked once; the notifications wait for the answer
  EXPECT_EQ(server.calls().front().member, "GetCapabilities");
}

TEST_F(SystemNotifierTest, WithoutAServerNothingHappensUntilOneComes) {
  SystemNotifier notifier = notifierOnBus();
  EXPECT_NO_THROW(notifier.notify("Ready to download", "Body"));
  // A server that comes later is not sent the old notification, but is asked afresh for the next.
  auto late = serverWith(address(), {"body"});
  QTest::qWait(200);
  EXPECT_TRUE(late->calls().isEmpty());
  notifier.notify("Ready to download", "Second");
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifyCalls(*late).size() == 1; }, 5000));
  EXPECT_EQ(notifyCalls(*late).front().arguments[4].toString(), "Second");
}

TEST(SystemNotifier, WithoutABusNothingHappens) {
  SystemNotifier notifier{QDBusConnection(QStringLiteral("never-connected"))};
  EXPECT_NO_THROW(notifier.notify("Ready to download", "Body"));
}

}  // namespace
}  // namespace zephalt
