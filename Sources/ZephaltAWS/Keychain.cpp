#include "ZephaltAWS/Keychain.h"

#include <libsecret/secret.h>

#include <chrono>
#include <memory>

namespace zephalt {

namespace {

// The schema stands for the item class: the two attributes address one item, and the schema
// name keeps items that other programs made with the same attributes out of reach.
const SecretSchema* genericPasswordSchema() {
  static const SecretSchema schema = {"app.zephalt.GenericPassword",
                                      SECRET_SCHEMA_NONE,
                                      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

using ServiceHandle = std::unique_ptr<SecretService, GObjectUnref>;
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

[[noreturn]] void throwKeychainError(GError* error) {
  if (error == nullptr) throw KeychainError(-1, "unknown", "the Secret Service failed without an error");
  KeychainError failure(error->code, g_quark_to_string(error->domain), error->message);
  g_error_free(error);
  throw failure;
}

// The Secret Service of the session bus, with an open session so that a missing service fails
// here, at once, instead of on the first secret that crosses the bus. Never libsecret's file
// backend: only secret_service_* calls are used.
ServiceHandle connect() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) throwKeychainError(error);
  return ServiceHandle(service);
}

Attributes query(const std::string& service, std::string_view account) {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(table, g_strdup("service"), g_strdup(service.c_str()));
  g_hash_table_insert(table, g_strdup("account"), g_strndup(account.data(), account.size()));
  return Attributes(table);
}

using ItemList = std::unique_ptr<GList, ItemListFree>;

[[noreturn]] void throwLocked() {
  throw KeychainError(SECRET_ERROR_IS_LOCKED, g_quark_to_string(SECRET_ERROR),
                      "the keyring is locked and cannot be unlocked without asking");
}

// Every item the query matches, none of them locked. Unlocking would put a password prompt in
// front of the user (or, with nobody there, fail and look like "no item"), so a locked match is
// an error instead. `flags` may add SECRET_SEARCH_LOAD_SECRETS.
ItemList unlockedItems(SecretService* service, GHashTable* attributes, int flags = SECRET_SEARCH_NONE) {
  GError* error = nullptr;
  ItemList items(secret_service_search_sync(service, genericPasswordSchema(), attributes,
                                            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | flags), nullptr,
                                            &error));
  if (error != nullptr) throwKeychainError(error);
  for (GList* item = items.get(); item != nullptr; item = item->next)
    if (secret_item_get_locked(static_cast<SecretItem*>(item->data))) throwLocked();
  return items;
}

void deleteItems(const ItemList& items) {
  for (GList* item = items.get(); item != nullptr; item = item->next) {
    GError* error = nullptr;
    if (!secret_item_delete_sync(static_cast<SecretItem*>(item->data), nullptr, &error)) throwKeychainError(error);
  }
}

// New items go into the default collection; storing into it while it is locked would ask for its
// password.
void requireUnlockedDefaultCollection(SecretService* service) {
  GError* error = nullptr;
  std::unique_ptr<SecretCollection, GObjectUnref> collection(
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  if (error != nullptr) throwKeychainError(error);
  if (collection && secret_collection_get_locked(collection.get())) throwLocked();
}

}  // namespace

KeychainError::KeychainError(std::int32_t status, std::string domain, const std::string& detail)
    : std::runtime_error("Keychain error " + std::to_string(status) + " (" + domain + "): " + detail),
      status_(status),
      domain_(std::move(domain)) {}

Keychain::Keychain(std::string service) : service_(std::move(service)) {}

std::optional<std::vector<std::uint8_t>> Keychain::get(std::string_view account) const {
  const ServiceHandle service = connect();
  const ItemList items = unlockedItems(service.get(), query(service_, account).get(), SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return std::nullopt;
  auto* item = static_cast<SecretItem*>(items->data);
  std::unique_ptr<SecretValue, SecretValueUnref> value(secret_item_get_secret(item));
  if (!value) {
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(item, nullptr, &error)) throwKeychainError(error);
    value.reset(secret_item_get_secret(item));
    if (!value) throwLocked();  // the service would not hand the secret out
  }
  gsize length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
  return std::vector<std::uint8_t>(bytes, bytes + length);
}

void Keychain::set(const std::vector<std::uint8_t>& data, std::string_view account) const {
  const ServiceHandle service = connect();
  const Attributes attributes = query(service_, account);
  const ItemList old = unlockedItems(service.get(), attributes.get());
  requireUnlockedDefaultCollection(service.get());
  deleteItems(old);
  const char* bytes = data.empty() ? "" : reinterpret_cast<const char*>(data.data());
  std::unique_ptr<SecretValue, SecretValueUnref> value(
      secret_value_new(bytes, static_cast<gssize>(data.size()), "application/octet-stream"));
  // The label is what a keyring manager shows; the attributes alone identify the item.
  const std::string label = service_ + ": " + std::string(account);
  GError* error = nullptr;
  if (!secret_service_store_sync(service.get(), genericPasswordSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                 label.c_str(), value.get(), nullptr, &error))
    throwKeychainError(error);
}

void Keychain::remove(std::string_view account) const {
  const ServiceHandle service = connect();
  deleteItems(unlockedItems(service.get(), query(service_, account).get()));
}

std::optional<Date> Keychain::creationDate(std::string_view account) const {
  const ServiceHandle service = connect();
  const ItemList items = unlockedItems(service.get(), query(service_, account).get());
  if (!items) return std::nullopt;
  const guint64 created = secret_item_get_created(static_cast<SecretItem*>(items->data));
  // The service reports 0 for an item without a date.
  if (created == 0) return std::nullopt;
  return Date{std::chrono::seconds{static_cast<std::int64_t>(created)}};
}

}  // namespace zephalt
