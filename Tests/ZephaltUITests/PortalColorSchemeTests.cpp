/*
 * Tests a color-scheme source that reads the desktop portal's appearance setting over D-Bus. A
 * fake portal is registered on a second, separately named connection to the session bus and claims
 * the portal's service name, so the source, on the ordinary session connection, reaches it through
 * the bus like a real portal. The fake answers Read with the value wrapped in two variants, and
 * the fixture emits SettingChanged signals to drive later changes. Fixture tests skip when there
 * is no session bus or another portal already owns the name; the other two tests need no bus.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <atomic>

#include "ZephaltUI/Brand/PortalColorScheme.h"

namespace zephalt {
namespace {

constexpr auto service = "org.freedesktop.portal.Desktop";
constexpr auto path = "/org/freedesktop/portal/desktop";
constexpr auto settings = "org.freedesktop.portal.Settings";

/// A desktop portal that knows one setting, answering Read the way older portals do (the value
/// wrapped in two variants).
class FakePortal final : public QDBusVirtualObject {
 public:
  // The scheme the fake reports. It starts at 1, which the mapping test shows reads as dark.
  std::atomic<uint> colorScheme{1};

  // An empty introspection is enough, since the source only calls Read.
  QString introspect(const QString&) const override { return {}; }

  // Returning false reports any call other than Settings.Read as not handled by this object.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != settings || message.member() != "Read") return false;
    const auto arguments = message.arguments();
    // Any other namespace or key is answered with a NotFound error and counts as handled.
    if (arguments.value(0) != "org.freedesktop.appearance" || arguments.value(1) != "color-scheme") {
      connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting"));
      return true;
    }
    const QDBusVariant inner(QVariant::fromValue(uint(colorScheme)));
    // This is the twice-wrapped form that the mapping test's `twiceWrapped` case also covers.
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
    return true;
  }
};

/// The fake portal on a connection of its own to the session bus, under the portal's name.
class FakePortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QDBusConnection::sessionBus().isConnected())
      GTEST_SKIP() << "no D-Bus session bus (scripts/test.sh starts one)";
    // This is its own named connection rather than sessionBus(), so the portal's name is owned
    // apart from the connection the source under test uses.
    bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    ASSERT_TRUE(bus_.registerVirtualObject(path, &portal_));
    // If the name is already taken, replies would come from that other portal, so the test is
    // skipped.
    if (!bus_.registerService(service)) GTEST_SKIP() << "a desktop portal already runs on this bus";
  }

  void TearDown() override {
    // A set-up that skipped without a session bus made no connection to undo; a disconnected
    // QDBusConnection has no bus interface to unregister through.
    if (!bus_.isConnected()) return;
    bus_.unregisterService(service);
    bus_.unregisterObject(path);
    QDBusConnection::disconnectFromBus("fake-portal");
  }

  // Emits SettingChanged from the portal's path with the value wrapped in a single variant.
  void signalChange(const QString& settingNamespace, const QString& key, uint value) {
    auto message = QDBusMessage::createSignal(path, settings, "SettingChanged");
    message << settingNamespace << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    bus_.send(message);
  }

  FakePortal portal_;
  // Starts as an unconnected connection, so TearDown can tell that SetUp skipped before
  // connecting.
  QDBusConnection bus_{QString()};
};

TEST_F(FakePortalTest, ReadsTheSchemeAtStartAndFollowsItsChanges) {
  PortalColorScheme scheme(QDBusConnection::sessionBus());
  QSignalSpy changed(&scheme, &ColorSchemeSource::preferenceChanged);
  EXPECT_EQ(scheme.preference(), std::nullopt);  // nothing known before the portal answers
  // Even the first preference arrives through the signal, once the asynchronous Read reply comes
  // back.
  ASSERT_TRUE(changed.wait(5000));
  EXPECT_EQ(scheme.preference(), Appearance::dark);

  signalChange("org.freedesktop.appearance", "color-scheme", 2);
  ASSERT_TRUE(changed.wait(5000));
  EXPECT_EQ(scheme.preference(), Appearance::light);

  signalChange("org.freedesktop.appearance", "accent-color", 1);  // another setting: ignored
  signalChange("org.freedesktop.appearance", "color-scheme", 0);  // no preference any more
  ASSERT_TRUE(changed.wait(5000));
  EXPECT_EQ(scheme.preference(), std::nullopt);
  // Three signals, not four: the accent-color change emitted nothing.
  EXPECT_EQ(changed.size(), 3);
}

TEST(PortalColorScheme, WithoutABusThereIsNoPreference) {
  // A connection that never reached a bus leaves the preference unknown and does not fail.
  PortalColorScheme scheme(QDBusConnection(QStringLiteral("never-connected")));
  EXPECT_EQ(scheme.preference(), std::nullopt);
}

// The values map as 1 dark, 2 light, and 0 or any other number to no preference. A doubly wrapped
// value is unwrapped first, and an invalid QVariant also gives none.
TEST(PortalColorScheme, SchemeValuesMapToAppearances) {
  const QVariant twiceWrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1)))));
  const std::pair<QVariant, std::optional<Appearance>> cases[] = {
      {QVariant::fromValue(uint(1)), Appearance::dark},
      {QVariant::fromValue(uint(2)), Appearance::light},
      {QVariant::fromValue(uint(0)), std::nullopt},
      {QVariant::fromValue(uint(3)), std::nullopt},
      {twiceWrapped, Appearance::dark},
      {QVariant(), std::nullopt},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(appearanceOfColorScheme(value), expected);
}

}  // namespace
}  // namespace zephalt
