/*
 * Implements the fake service whose contract the header describes. The constructor opens a
 * connection of its own under a fresh UUID name, registers this object at the path and then claims
 * the service name; the destructor undoes those steps in the opposite order and drops the
 * connection. handleMessage records each method call under the mutex and picks the reply, and
 * calls() and setReply() take the same mutex, so the test thread can read calls and change replies
 * while calls arrive on the object's thread.
 */
#include "FakeBusService.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace zephalt::test {

FakeBusService::FakeBusService(const QString& address, const QString& service, const QString& path,
                               std::optional<QVariantList> reply)
    : connectionName_("fake-" + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      service_(service),
      path_(path),
      reply_(std::move(reply)) {
  auto bus = QDBusConnection::connectToBus(address, connectionName_);
  EXPECT_TRUE(bus.isConnected()) << address.toStdString();
  EXPECT_TRUE(bus.registerVirtualObject(path, this));
  EXPECT_TRUE(bus.registerService(service)) << service.toStdString();
}

FakeBusService::~FakeBusService() {
  auto bus = QDBusConnection(connectionName_);
  bus.unregisterService(service_);
  bus.unregisterObject(path_);
  QDBusConnection::disconnectFromBus(connectionName_);
}

QList<ReceivedCall> FakeBusService::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeBusService::setReply(const QString& member, std::optional<QVariantList> reply) {
  std::lock_guard lock(mutex_);
  repliesByMember_.insert(member, std::move(reply));
}

bool FakeBusService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  // Signals and other non-call messages are left to other handlers by returning false.
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  std::optional<QVariantList> reply;
  {
    std::lock_guard lock(mutex_);
    calls_.append({message.interface(), message.member(), message.arguments()});
    // value() falls back to reply_ only when no reply was set for this member; a member set to
    // nullopt keeps getting no answer even when reply_ has one.
    reply = repliesByMember_.value(message.member(), reply_);
  }
  // The reply is sent outside the lock so the mutex is never held across a bus call.
  if (reply) connection.send(message.createReply(*reply));
  return true;
}

}  // namespace zephalt::test
