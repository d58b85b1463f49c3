#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zephalt {

/// Whether two texts are equal when ASCII letters are compared without regard to case: how HTTP
/// compares field names (and AWS query parameter names). Other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// One header field as sent or received. Names keep the caller's spelling; lookups ignore case.
struct HTTPHeader {
  std::string name;
  std::string value;
  bool operator==(const HTTPHeader&) const = default;
};

/// A request as handed to the transport. The transport sends exactly these headers: it adds no
/// Content-Type, no Expect, no Accept-Encoding of its own (only Host and, with a body,
/// Content-Length, which HTTP itself requires).
struct HTTPRequest {
  std::string method = "GET";
  /// Absolute URL, already percent-encoded; sent as is, never re-encoded.
  std::string url;
  std::vector<HTTPHeader> headers;
  /// The body, borrowed from the caller for the duration of `send` (never copied). Absent: no
  /// body at all (POST, PUT and PATCH still say "Content-Length: 0", as HTTP asks of a client);
  /// present and empty: a body of zero bytes with "Content-Length: 0".
  std::optional<std::span<const std::uint8_t>> body;
  /// Idle time-out: the transfer fails with `TransportError::Code::timedOut` when no byte moves
  /// for this long (and when connecting takes longer). Never a limit on the whole transfer.
  std::chrono::milliseconds idleTimeout{std::chrono::seconds{60}};

  /// The value of the first header with this name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
  /// Replaces every header of this name with one of the given value.
  void setHeader(std::string_view name, std::string value);
};

/// A reply: status, header fields and (unless streamed to a receiver) the whole body.
struct HTTPResponse {
  int status = 0;
  std::vector<HTTPHeader> headers;
  std::string body;

  /// The value of the first header with this name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
};

/// A transfer that failed below HTTP. The codes keep the published numeric values of the
/// platform's URL error codes, since log lines show them ("network error -1009").
class TransportError : public std::runtime_error {
 public:
  enum class Code : int {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    dnsLookupFailed = -1006,
    tooManyRedirects = -1007,
    notConnectedToInternet = -1009,
    badServerResponse = -1011,
    secureConnectionFailed = -1200,
    serverCertificateUntrusted = -1202,
    cannotWriteToFile = -3003,
  };

  TransportError(Code code, const std::string& detail)
      : std::runtime_error("network error " + std::to_string(static_cast<int>(code)) + ": " + detail), code_(code) {}
  Code code() const { return code_; }
  int numericCode() const { return static_cast<int>(code_); }

 private:
  Code code_;
};

/// Receives a streamed reply body chunk by chunk. Throwing from it stops the transfer; the
/// exception reaches the caller of `send` unchanged.
using HTTPBodyReceiver = std::function<void(std::span<const std::uint8_t> chunk)>;

/// The HTTP client every network operation goes through, so tests can put a fake in its place.
/// Implementations are safe to use from many threads at once. No redirects are followed (see
/// `sendFollowingRedirects` for the transfers that do) and TLS certificates are always verified.
class HTTPTransport {
 public:
  virtual ~HTTPTransport() = default;

  /// Sends the request and waits for the whole reply. With a `receiver`, the body of a reply is
  /// handed to it as it arrives (after the status and headers are known, available through
  /// `statusKnown`) and `HTTPResponse::body` stays empty. A stopped `stop` ends the transfer
  /// with `TransportError::Code::cancelled`. Throws `TransportError` for failures below HTTP;
  /// every HTTP status, 4xx and 5xx included, is a reply, not an error.
  virtual HTTPResponse send(const HTTPRequest& request, std::stop_token stop, const HTTPBodyReceiver& receiver = {},
                            const std::function<void(const HTTPResponse& head)>& statusKnown = {}) = 0;
};

/// The most redirects a download follows before it fails.
inline constexpr int maxRedirects = 5;

/// `transport.send` for a plain download (a restored file, the command-line tool's package) that
/// follows redirects the way a browser's fetch does, within limits. The AWS API path never uses
/// it: its signed requests must reach the URL they were signed for.
/// - Only a GET is redirected: for any other method a 3xx reply is the reply. So are a 3xx reply
///   without "Location" and codes other than 301, 302, 303, 307 and 308.
/// - The "Location" is resolved against the URL that answered and sent as a GET through the same
///   transport, with the same TLS checks. An https request is never redirected to plain http, and
///   only http and https are followed; either fails with `TransportError::Code::unsupportedURL`.
///   A "Location" that is no URL fails with `badServerResponse`.
/// - Credentials stay with their origin: when the next URL has another scheme, host or port, the
///   headers that carry them ("Authorization", "Proxy-Authorization", "Cookie" and every
///   "X-Amz-" header, which sign a request) are dropped. Other headers, such as "Range", go along.
/// - More than `maxRedirects` hops fail with `TransportError::Code::tooManyRedirects`.
/// - `receiver` and `statusKnown` see the final reply only; bodies of redirect replies are dropped.
/// Throws as `HTTPTransport::send`.
HTTPResponse sendFollowingRedirects(HTTPTransport& transport, const HTTPRequest& request, std::stop_token stop,
                                    const HTTPBodyReceiver& receiver = {},
                                    const std::function<void(const HTTPResponse& head)>& statusKnown = {});

}  // namespace zephalt
