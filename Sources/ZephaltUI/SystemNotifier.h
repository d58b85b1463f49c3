#pragma once

#include <QDBusConnection>

#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// Desktop notifications through the freedesktop notification service
/// (org.freedesktop.Notifications.Notify on the session bus): application name "Zephalt", the
/// title as summary, the body, the freedesktop sound theme's message sound and the server's
/// default time-out. Servers may render the body (some the summary too) as markup, so "&", "<"
/// and ">" are sent as "&amp;", "&lt;" and "&gt;" in both: a name always shows as itself.
///
/// The call is sent without waiting for an answer, so a slow or hung notification server never
/// holds up the caller. With no bus connection, or no server on the bus, nothing is shown and
/// nothing fails. Safe from any thread.
class SystemNotifier final : public Notifier {
 public:
  /// Notifies over `bus`: the session bus unless a test brings its own.
  explicit SystemNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus());

  /// Raises one notification and returns at once; never throws.
  void notify(const std::string& title, const std::string& body) override;

 private:
  QDBusConnection bus_;
};

}  // namespace zephalt
