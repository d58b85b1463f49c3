#pragma once

#include <stdexcept>
#include <string>

#include "ZephaltCore/UserFacingError.h"

namespace zephalt {

/// The error the fake storage service throws when a scripted setup run stops; tests and demo
/// scripts may throw it as any other scripted error. Its description is its message; two are
/// equal when their messages are.
class FakeError : public std::runtime_error, public UserFacingError {
 public:
  explicit FakeError(std::string message) : std::runtime_error(message), message_(std::move(message)) {}

  const std::string& message() const { return message_; }
  std::string userFacingDescription() const override { return message_; }

  bool operator==(const FakeError& other) const { return message_ == other.message_; }

 private:
  std::string message_;
};

}  // namespace zephalt
