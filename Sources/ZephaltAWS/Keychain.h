#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Date.h"

namespace zephalt {

/// A failed call into the Secret Service. `status` is the platform's result code unchanged: the
/// code of the GError that libsecret or D-Bus reported, with its error domain beside it for logs.
/// A locked keyring is `SECRET_ERROR_IS_LOCKED` (2) in the domain "secret-error". Callers word it
/// for the user; `what()` is for logs and never holds a secret.
class KeychainError : public std::runtime_error {
 public:
  KeychainError(std::int32_t status, std::string domain, const std::string& detail);

  /// The platform's result code of the failed call.
  std::int32_t status() const { return status_; }
  /// The error domain the code belongs to, e.g. "g-dbus-error-quark" or "g-io-error-quark".
  const std::string& domain() const { return domain_; }

  /// Equal when the status codes are equal (the domain and the text are not compared).
  bool operator==(const KeychainError& other) const { return status_ == other.status_; }

 private:
  std::int32_t status_;
  std::string domain_;
};

/// The store for the few secrets the application keeps: one binary value per account name under a
/// fixed service name, held as items of the desktop's Secret Service (gnome-keyring, KWallet) with
/// the attributes "service" and "account". Items go into the user's default collection ("login"),
/// which stays on this machine and is unlocked by the user's login.
///
/// Only the Secret Service over D-Bus is ever used: when none answers, every operation throws
/// `KeychainError` rather than keeping a secret in a plain file.
///
/// A locked keyring is never unlocked from here, since that would ask the user for its password:
/// when an item the operation addresses is locked, or a write finds the default collection
/// locked, the operation throws `KeychainError` and changes nothing (it never reports "no item",
/// and a delete never reports success while the item stays).
///
/// A value with no state of its own; each operation is a few synchronous calls that may run on any
/// thread and block until the Secret Service answers.
class Keychain {
 public:
  /// A store for the items of `service` (the application uses "app.zephalt").
  explicit Keychain(std::string service);

  /// The service attribute of every item this store touches.
  const std::string& service() const { return service_; }

  /// The item's bytes, or absent when there is no such item (not an error). Throws
  /// `KeychainError`.
  std::optional<std::vector<std::uint8_t>> get(std::string_view account) const;

  /// Replaces the item with a new one holding `data` (empty data is a value, not a removal).
  /// Writing deletes the old item first and then adds the new one, so the creation date is the
  /// time of this write; when the add fails after the delete, no item is left. Throws
  /// `KeychainError` (after a failed delete nothing is added).
  void set(const std::vector<std::uint8_t>& data, std::string_view account) const;

  /// Deletes the item (`delete` is a keyword, hence the name); a missing item is not an error.
  /// Throws `KeychainError`.
  void remove(std::string_view account) const;

  /// When the item was written, in whole seconds; absent when there is no such item or the
  /// service keeps no date for it. Throws `KeychainError`.
  std::optional<Date> creationDate(std::string_view account) const;

 private:
  std::string service_;
};

}  // namespace zephalt
