#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// A Secret Service whose collection is locked, with nobody there to type its password: every
// operation must fail with KeychainError, never read "no item" or delete nothing and succeed. The
// probe runs in its own session bus and keyring (the tests share the unlocked one), locks the
// collection through the Secret Service and checks the store.
TEST(KeychainLocked, Probe) {
  if (std::getenv("ZEPHALT_KEYCHAIN_LOCKED_PROBE") == nullptr)
    GTEST_SKIP() << "runs only as the child of the case below";
  const Keychain keychain("app.zephalt.test");
  keychain.set({1, 2, 3}, "key");
  ASSERT_EQ(keychain.get("key"), (Bytes{1, 2, 3}));

  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr) << error->message;
  GList* objects = g_list_append(nullptr, collection);
  const int locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  g_list_free(objects);
  ASSERT_EQ(locked, 1) << (error ? error->message : "");
  ASSERT_TRUE(secret_collection_get_locked(collection));

  const auto expectLockedError = [](const char* operation, const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << operation << " did not fail";
    } catch (const KeychainError& failure) {
      EXPECT_EQ(failure, KeychainError(2, "", "")) << operation << ": " << failure.what();
    }
  };
  expectLockedError("get", [&] { (void)keychain.get("key"); });
  expectLockedError("set", [&] { keychain.set({4}, "key"); });
  expectLockedError("delete", [&] { keychain.remove("key"); });
  expectLockedError("set of a new item", [&] { keychain.set({5}, "other"); });
  expectLockedError("creation date", [&] { (void)keychain.creationDate("key"); });

  // The item is still there, locked, unchanged.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>("app.zephalt.test"));
  GList* items = secret_service_search_sync(service, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
  g_hash_table_unref(attributes);
  EXPECT_EQ(g_list_length(items), 1u);
  if (items != nullptr) {
    EXPECT_TRUE(secret_item_get_locked(static_cast<SecretItem*>(items->data)));
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(collection);
  g_object_unref(service);
}

TEST(KeychainLocked, ALockedCollectionIsAKeychainErrorForEveryOperation) {
  test::TemporaryFolder home;
  std::filesystem::permissions(home.path(), std::filesystem::perms::owner_all);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // A private bus and keyring, as the test script sets them up, in a home of their own.
  const std::string script =
      "export HOME=\"$1\" XDG_DATA_HOME=\"$1/data\" XDG_RUNTIME_DIR=\"$1\" XDG_CONFIG_HOME=\"$1/config\"\n"
      "eval \"$(printf '\\n' | gnome-keyring-daemon --unlock --components=secrets)\"\n"
      "ZEPHALT_KEYCHAIN_LOCKED_PROBE=1 exec \"$2\" --gtest_filter=KeychainLocked.Probe\n";
  const auto result = test::runProcess(
      {"timeout", "120", "dbus-run-session", "--", "sh", "-c", script, "sh", home.path().string(), self});
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput << result.standardError;
  EXPECT_THAT(result.standardOutput, testing::HasSubstr("[  PASSED  ] 1 test"));
}

}  // namespace
}  // namespace zephalt
