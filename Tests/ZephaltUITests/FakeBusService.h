#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>
#include <mutex>
#include <optional>

namespace zephalt::test {

/// One method call a fake service received.
struct ReceivedCall {
  QString interface;
  QString member;
  QVariantList arguments;
};

/// A D-Bus service owned by the test: it takes `service` on a connection of its own to the bus at
/// `address` and records every method call made to `path`. It answers each call with `reply`
/// (none: it never answers, like a hung server), or with the reply set for the call's member.
/// Calls are handled on the thread the object belongs to: one of its own (`moveToThread`) for
/// calls that the test's thread makes and waits for.
class FakeBusService final : public QDBusVirtualObject {
 public:
  FakeBusService(const QString& address, const QString& service, const QString& path,
                 std::optional<QVariantList> reply = QVariantList());
  ~FakeBusService() override;

  /// Every call so far, oldest first.
  QList<ReceivedCall> calls() const;

  /// Answers calls of `member` (of any interface: "Introspect", "Get", ...) with `reply` from now
  /// on (none: never).
  void setReply(const QString& member, std::optional<QVariantList> reply);

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  QString connectionName_;
  QString service_;
  QString path_;
  mutable std::mutex mutex_;
  std::optional<QVariantList> reply_;
  QMap<QString, std::optional<QVariantList>> repliesByMember_;
  QList<ReceivedCall> calls_;
};

}  // namespace zephalt::test
