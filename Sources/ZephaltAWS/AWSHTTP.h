#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "ZephaltAWS/AWSCredentials.h"
#include "ZephaltAWS/AWSEndpoints.h"
#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/HTTPTransport.h"
#include "ZephaltCore/ActivityLog.h"

namespace zephalt {

/// The one path every AWS API request takes: it signs the request with SigV4, sends it, retries
/// transient failures (at most four tries, pausing 0.5, 1 and 2 seconds), writes one activity-log
/// line per try and turns every reply outside 200–299 into an `AWSError`.
///
/// Immutable after construction and safe to use from any number of threads at once; each `send`
/// is independent (no state, cache or back-off carried between calls). The transport and the log
/// are borrowed and must outlive this object (the application passes
/// `CurlHTTPTransport::shared()` and `ActivityLog::shared()`).
class AWSHTTP {
 public:
  /// Waits between two tries; throws `OperationCancelled` when the token is stopped meanwhile.
  using Pause = std::function<void(std::chrono::microseconds, const std::stop_token&)>;

  /// The clock and the wait between tries. Tests put a recorder and a fixed clock in place of the
  /// real, stop-aware wait and the system clock.
  struct Timing {
    Pause pause;
    std::function<Date()> now;
  };

  /// The transport failures worth another try: connection lost, timed out, not connected, cannot
  /// connect, DNS lookup failed, cannot find host.
  static constexpr std::array<TransportError::Code, 6> retryableNetworkErrors{
      TransportError::Code::networkConnectionLost,  TransportError::Code::timedOut,
      TransportError::Code::notConnectedToInternet, TransportError::Code::cannotConnectToHost,
      TransportError::Code::dnsLookupFailed,        TransportError::Code::cannotFindHost};

  /// The base pause between tries; the pause before try n + 1 is `retryDelay` × 2ⁿ⁻¹.
  static constexpr std::chrono::milliseconds retryDelay{500};

  /// A request path signing with `credentials` for the services at `endpoints`.
  AWSHTTP(AWSCredentials credentials, AWSEndpoints endpoints, HTTPTransport& session, ActivityLog& log);
  /// The same with another clock and wait (for tests).
  AWSHTTP(AWSCredentials credentials, AWSEndpoints endpoints, HTTPTransport& session, ActivityLog& log, Timing timing);

  /// Signs and sends `request` (method, URL, headers, idle time-out; its own body is ignored) for
  /// the signing service `service` ("s3", "sts", "iam", "cloudfront", "budgets") with `body` (none:
  /// no body, signed as empty). Returns the reply of the first try with a status from 200 to 299.
  /// Each try starts from the caller's unsigned request and gets a fresh date and signature.
  ///
  /// Throws, after its tries: the last `AWSError` (retried for 500, 503, "SlowDown",
  /// "RequestTimeout", "InternalError" and "ServiceUnavailable"); the last `TransportError`
  /// (retried only for `retryableNetworkErrors`; a transfer ended by `stop` is
  /// `TransportError::Code::cancelled` and is thrown at once); `OperationCancelled` when `stop` is
  /// stopped during a pause; any other error of the transport at once, unlogged.
  HTTPResponse send(const HTTPRequest& request, std::string_view service,
                    std::optional<std::span<const std::uint8_t>> body = std::nullopt, std::stop_token stop = {}) const;
  /// `send` for a text body (XML, JSON, form), sent as its bytes.
  HTTPResponse send(const HTTPRequest& request, std::string_view service, std::string_view body,
                    std::stop_token stop = {}) const;

  const AWSCredentials& credentials() const { return credentials_; }
  const AWSEndpoints& endpoints() const { return endpoints_; }
  /// The transport, for transfers that bypass this path (restored-file downloads).
  HTTPTransport& session() const { return *session_; }
  /// The activity log every try is written to; account setup writes its step lines there too.
  ActivityLog& log() const { return *log_; }

  /// Whether an AWS error reply is worth another try: status 500 or 503, or one of the codes
  /// "SlowDown", "RequestTimeout", "InternalError", "ServiceUnavailable".
  static bool isRetryable(const AWSError& error);
  /// Whether a transport failure is worth another try: one of `retryableNetworkErrors`.
  static bool isRetryable(const TransportError& error);

  /// The part of a log line before " -> ": "aws <service> <method> <host><decoded path>" (path "/"
  /// for a bare endpoint, as sent) and, with a query, "?<query>" still encoded, with the values of
  /// X-Amz-Signature, X-Amz-Security-Token and X-Amz-Credential masked should a presigned URL ever
  /// come this way. A request whose URL does not parse gives "aws <service> ?".
  static std::string describe(const HTTPRequest& request, std::string_view service);

  /// The stop-aware wait `send` uses unless told otherwise.
  static Pause defaultPause();

 private:
  HTTPResponse attempt(HTTPRequest request, std::string_view service, std::optional<std::span<const std::uint8_t>> body,
                       const std::stop_token& stop) const;

  AWSCredentials credentials_;
  AWSEndpoints endpoints_;
  HTTPTransport* session_;
  ActivityLog* log_;
  Timing timing_;
};

}  // namespace zephalt
