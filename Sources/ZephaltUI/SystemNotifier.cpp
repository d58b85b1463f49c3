#include "ZephaltUI/SystemNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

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

/// `text` with "&", "<" and ">" written as entities, for a server that reads the body as markup,
/// where a folder named "<b>x</b>" or "<a href=…>" must still show as that name.
QString markupEscaped(const QString& text) {
  QString result;
  for (const QChar c : text) {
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

QDBusMessage serverCall(const char* member) {
  return QDBusMessage::createMethodCall(notificationsService, notificationsPath, notificationsInterface, member);
}

}  // namespace

struct SystemNotifier::Shared {
  struct Notification {
    QString title;
    QString body;
  };

  explicit Shared(const QDBusConnection& connection) : bus(connection) {}

  /// Sends one notification; the body as markup text when the server reads it so.
  void send(const Notification& notification, bool bodyMarkup) const {
    auto message = serverCall("Notify");
    message << QString(applicationName) << uint(0) << QString() << notification.title
            << (bodyMarkup ? markupEscaped(notification.body) : notification.body) << QStringList()
            << QVariantMap{{"sound-name", QString(soundName)}} << serverDefaultTimeout;
    // send() queues the call and returns; the server's answer (the notification's id, or an error
    // when no server owns the name) is dropped, as nothing here needs it.
    bus.send(message);
  }

  /// Takes in the server's answer to GetCapabilities: on the thread of the notifier's context.
  void answered(const QDBusPendingReply<QStringList>& reply) {
    std::lock_guard lock(mutex);
    asking = false;
    if (!reply.isError()) {
      bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
      for (const Notification& notification : waiting) send(notification, *bodyMarkup);
    }
    waiting.clear();
  }

  const QDBusConnection bus;
  std::mutex mutex;                   ///< guards the fields below
  std::optional<bool> bodyMarkup;     ///< whether the server reads the body as markup, once it said
  bool asking = false;                ///< a GetCapabilities call is under way
  std::vector<Notification> waiting;  ///< raised while asking, oldest first
};

SystemNotifier::SystemNotifier(const QDBusConnection& bus)
    : shared_(std::make_shared<Shared>(bus)), context_(std::make_unique<QObject>()) {}

SystemNotifier::~SystemNotifier() = default;

void SystemNotifier::notify(const std::string& title, const std::string& body) {
  if (!shared_->bus.isConnected()) return;
  Shared::Notification notification{QString::fromStdString(title), QString::fromStdString(body)};
  std::unique_lock lock(shared_->mutex);
  if (shared_->bodyMarkup) {
    shared_->send(notification, *shared_->bodyMarkup);
    return;
  }
  shared_->waiting.push_back(std::move(notification));
  if (std::exchange(shared_->asking, true)) return;
  lock.unlock();
  // Asked at once, so the question reaches the server that is there now; the answer is watched
  // for from the context's thread, which runs an event loop (this thread may not).
  const QDBusPendingCall call = shared_->bus.asyncCall(serverCall("GetCapabilities"));
  QObject* context = context_.get();
  QMetaObject::invokeMethod(
      context,
      [shared = shared_, call, context] {
        auto* watcher = new QDBusPendingCallWatcher(call, context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [shared, watcher] {
          shared->answered(*watcher);
          watcher->deleteLater();
        });
      },
      Qt::QueuedConnection);
}

}  // namespace zephalt
