#pragma once

// How failures of the AWS layer become the errors callers of the storage contract tell apart.
// Used by the real storage service only.

#include <exception>
#include <span>
#include <stop_token>
#include <string_view>

namespace zephalt {

/// The AWS codes with which a service refuses the saved key itself.
inline constexpr std::string_view rejectedKeyCodes[] = {"InvalidAccessKeyId", "SignatureDoesNotMatch",
                                                        "InvalidClientTokenId"};

/// The AWS codes that mean the browser sign-in's temporary credentials ran out.
inline constexpr std::string_view expiredSignInCodes[] = {"ExpiredToken", "ExpiredTokenException", "RequestExpired",
                                                          "TokenRefreshRequired"};

/// Whether `error` is an `AWSError` whose code is exactly one of `codes`.
bool hasAWSCode(const std::exception_ptr& error, std::span<const std::string_view> codes);

/// `error` as the contract reports it: a transfer that `stop` ended (the transport's
/// `TransportError::Code::cancelled`) becomes `OperationCancelled`, as every other stop already
/// is; anything else comes back unchanged.
std::exception_ptr contractError(std::exception_ptr error, const std::stop_token& stop);

/// `contractError` for the operations signed with the saved limited key: an AWS reply refusing
/// that key (`rejectedKeyCodes`) also becomes `KeyRejected`.
std::exception_ptr limitedKeyError(std::exception_ptr error, const std::stop_token& stop);

/// Runs `work` and rethrows its failure as `limitedKeyError` says.
template <class Work>
decltype(auto) withLimitedKeyErrors(const std::stop_token& stop, Work&& work) {
  try {
    return work();
  } catch (...) {
    std::rethrow_exception(limitedKeyError(std::current_exception(), stop));
  }
}

/// Runs `work` and rethrows its failure as `contractError` says.
template <class Work>
decltype(auto) withContractErrors(const std::stop_token& stop, Work&& work) {
  try {
    return work();
  } catch (...) {
    std::rethrow_exception(contractError(std::current_exception(), stop));
  }
}

}  // namespace zephalt
