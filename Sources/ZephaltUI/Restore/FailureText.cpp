/*
 * Turns a stored exception into screen text by rethrowing it: a NeedsSignInAgain error gives its
 * own description, any other error gives the caller's fallback.
 */
#include "ZephaltUI/Restore/FailureText.h"

#include "ZephaltUI/Services/Services.h"

namespace zephalt {

std::optional<std::string> signInAgainText(const std::exception_ptr& error) {
  // Rethrowing a null exception_ptr is undefined, so null stops here.
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const NeedsSignInAgain& signInAgain) {
    return signInAgain.userFacingDescription();
  } catch (...) {
    return std::nullopt;
  }
}

std::string failureText(const std::exception_ptr& error, std::string_view fallback) {
  return signInAgainText(error).value_or(std::string(fallback));
}

}  // namespace zephalt
