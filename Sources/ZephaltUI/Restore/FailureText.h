#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace zephalt {

/// The description of `error` when it is a `NeedsSignInAgain` error (a text that sends the user
/// to the settings' "Sign in again"); absent for any other error and for null.
std::optional<std::string> signInAgainText(const std::exception_ptr& error);

/// What a screen shows for a failed network operation: `signInAgainText` when there is one,
/// otherwise the screen's one `fallback` sentence.
std::string failureText(const std::exception_ptr& error, std::string_view fallback);

}  // namespace zephalt
