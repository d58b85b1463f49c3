#pragma once

#include <string>

#include "Support/BackgroundProcess.h"
#include "Support/TemporaryFolder.h"

namespace zephalt::test {

/// A D-Bus session bus of the test's own: a dbus-daemon that knows no services and can start
/// none, so a name has an owner only when the test gives it one. Stopped with the object.
class PrivateBus {
 public:
  /// Starts the daemon; throws std::runtime_error when it does not come up.
  PrivateBus();

  /// The address to connect to ("unix:path=…,guid=…").
  const std::string& address() const { return address_; }

 private:
  TemporaryFolder folder_;
  BackgroundProcess daemon_;
  std::string address_;
};

}  // namespace zephalt::test
