#include "ZephaltUI/SystemNotifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace zephalt {
namespace {

constexpr auto notificationsService = "org.freedesktop.Notifications";
constexpr auto notificationsPath = "/org/freedesktop/Notifications";
constexpr auto notificationsInterface = "org.freedesktop.Notifications";
constexpr auto applicationName = "Zephalt";
// The freedesktop sound theme's name for an arriving message: servers that play sounds play
// their usual notification sound for it.
constexpr auto soundName = "message-new-instant";
constexpr int serverDefaultTimeout = -1;

}  // namespace

SystemNotifier::SystemNotifier(const QDBusConnection& bus) : bus_(bus) {}

void SystemNotifier::notify(const std::string& title, const std::string& body) {
  if (!bus_.isConnected()) return;
  auto message =
      QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsInterface, "Notify");
  message << QString(applicationName) << uint(0) << QString() << QString::fromStdString(title)
          << QString::fromStdString(body) << QStringList() << QVariantMap{{"sound-name", QString(soundName)}}
          << serverDefaultTimeout;
  // send() queues the call and returns; the server's answer (the notification's id, or an error
  // when no server owns the name) is dropped, as nothing here needs it.
  bus_.send(message);
}

}  // namespace zephalt
