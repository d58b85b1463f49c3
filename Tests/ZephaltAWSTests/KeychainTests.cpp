#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "Support/ChildProcess.h"
#include "Support/PrivateBus.h"
#include "ZephaltAWS/Keychain.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The tests run in parallel against one keyring: each uses a service name of its own and leaves
// nothing behind.
class KeychainTest : public testing::Test {
 protected:
  Keychain keychain{"app.zephalt.test-" + makeUUID()};
  void TearDown() override {
    for (const char* account : {"key", "other"}) keychain.remove(account);
  }
};

TEST_F(KeychainTest, BinaryValuesRoundTrip) {
  Bytes everyByte(256);
  std::iota(everyByte.begin(), everyByte.end(), 0);
  for (const Bytes& value : {everyByte, Bytes{0x00}, Bytes{}}) {
    keychain.set(value, "key");
    EXPECT_EQ(keychain.get("key"), value);  // empty data is an empty value, not absent
  }
}

TEST_F(KeychainTest, SetReplacesAndDeleteRemoves) {
  keychain.set({1, 2, 3}, "key");
  keychain.set({4}, "key");
  EXPECT_EQ(keychain.get("key"), Bytes{4});
  keychain.set({9}, "other");
  keychain.remove("key");
  EXPECT_EQ(keychain.get("key"), std::nullopt);
  EXPECT_EQ(keychain.get("other"), Bytes{9});
}

TEST_F(KeychainTest, MissingItemsAreNotErrors) {
  EXPECT_EQ(keychain.get("key"), std::nullopt);
  EXPECT_NO_THROW(keychain.remove("key"));
  EXPECT_EQ(keychain.creationDate("key"), std::nullopt);
}

TEST_F(KeychainTest, ServicesDoNotSeeEachOthersItems) {
  keychain.set({7}, "key");
  const Keychain stranger("app.zephalt.test-" + makeUUID());
  EXPECT_EQ(stranger.get("key"), std::nullopt);
  stranger.remove("key");
  EXPECT_EQ(keychain.get("key"), Bytes{7});
}

TEST_F(KeychainTest, CreationDateIsTheTimeOfTheWrite) {
  const auto before = std::chrono::floor<std::chrono::seconds>(currentDate());
  keychain.set({1}, "key");
  const auto created = keychain.creationDate("key");
  ASSERT_TRUE(created);
  EXPECT_GE(*created, before);
  EXPECT_LE(*created, currentDate());
}

// libsecret keeps one bus connection per process, so the cases below read the Keychain in a
// fresh run of this test program, with the session bus set to the address under test. The probe
// does nothing in an ordinary run.
TEST(KeychainWithoutSecretService, Probe) {
  if (std::getenv("ZEPHALT_KEYCHAIN_PROBE") == nullptr) GTEST_SKIP() << "runs only as the child of the cases below";
  try {
    (void)Keychain("app.zephalt.test").get("key");
    std::puts("read succeeded");
  } catch (const KeychainError& error) {
    std::printf("KeychainError status %d: %s\n", error.status(), error.what());
  }
}

std::string readOnBus(const std::string& address) {
  const std::string saved = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  ::setenv("ZEPHALT_KEYCHAIN_PROBE", "1", 1);
  const auto result = test::runProcess(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=KeychainWithoutSecretService.Probe"});
  ::unsetenv("ZEPHALT_KEYCHAIN_PROBE");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  return result.standardOutput;
}

TEST(KeychainWithoutSecretService, NoSessionBusIsAKeychainError) {
  EXPECT_THAT(readOnBus("unix:path=/nonexistent/zephalt-no-bus"), testing::HasSubstr("KeychainError status"));
}

TEST(KeychainWithoutSecretService, BusWithoutSecretServiceIsAKeychainError) {
  test::PrivateBus bus;
  const auto output = readOnBus(bus.address());
  EXPECT_THAT(output, testing::HasSubstr("KeychainError status"));
  EXPECT_THAT(output, testing::HasSubstr("org.freedesktop.secrets"));
}

}  // namespace
}  // namespace zephalt
