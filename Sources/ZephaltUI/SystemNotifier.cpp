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

/// `text` with "&", "<" and ">" written as entities: a server may read a notification's text as
/// markup, where a folder named "<b>x</b>" or "<a href=…>" must still show as that name.
QString escaped(const std::string& text) {
  QString result;
  for (const QChar c : QString::fromStdString(text)) {
    if (c == QLatin1Char('&'))
      result += QLatin1String("&amp;");
    else if (c == QLatin1Char('<'))
      result += QLatin1String("&lt;");
    else if (c == QLatin1Char('>'))
      result += QLatin1String("&gt;");
    else
      result += c;
  }
  return result;
}

}  // namespace

SystemNotifier::SystemNotifier(const QDBusConnection& bus) : bus_(bus) {}

void SystemNotifier::notify(const std::string& title, const std::string& body) {
  if (!bus_.isConnected()) return;
  auto message =
      QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsInterface, "Notify");
  message << QString(applicationName) << uint(0) << QString() << escaped(title) << escaped(body) << QStringList() << QVariantMap{{"sound-name", QString(soundName)}}
          << serverDefaultTimeout;
  // send() queues the call and returns; the server's answer (the notification's id, or an error
  // when no server owns the name) is dropped, as nothing here needs it.
  bus_.send(message);
}

}  // namespace zephalt
