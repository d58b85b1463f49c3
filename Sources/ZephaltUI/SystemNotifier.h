#pragma once

#include <QDBusConnection>
#include <QObject>
#include <memory>

#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// Desktop notifications through the freedesktop notification service
/// (org.freedesktop.Notifications.Notify on the session bus): application name "Zephalt", the
/// title as summary, the body, the freedesktop sound theme's message sound and the server's
/// default time-out. The standard makes the summary plain text and lets a server read the body as
/// markup only when its capabilities list "body-markup": the summary goes out as it is, and the
/// body has "&", "<" and ">" written as entities for such a server only, so a name always shows as
/// itself.
///
/// The server's capabilities (GetCapabilities) are asked once, when the first notification is
/// raised, and kept; notifications raised before the answer wait for it. The answer is taken in on
/// the thread that made the notifier, which must run an event loop (the GUI thread); no call ever
/// waits for the server, so a slow or hung notification server never holds up the caller. When
/// the question fails (no bus, no server on it, no answer in the bus's time-out) the waiting
/// notifications are dropped and the next one asks again. Nothing fails. `notify` is safe from any
/// thread; the notifier is destroyed on the thread that made it.
class SystemNotifier final : public Notifier {
 public:
  /// Notifies over `bus`: the session bus unless a test brings its own.
  explicit SystemNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus());
  ~SystemNotifier() override;

  /// Raises one notification and returns at once; never throws.
  void notify(const std::string& title, const std::string& body) override;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;    ///< what is known of the server, shared with its answer
  std::unique_ptr<QObject> context_;  ///< where the answer is taken in: the making thread
};

}  // namespace zephalt
