#include "ZephaltAWS/AWSHTTP.h"

#include <algorithm>

#include "ZephaltAWS/Hashing.h"
#include "ZephaltAWS/SigV4.h"
#include "ZephaltAWS/URIEncoding.h"
#include "ZephaltAWS/URL.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt {

namespace {

// Tries after the first: at most three more, so four in all.
constexpr int maxRetries = 3;
// How many characters of an error message a log line keeps, counted as a person counts them (the
// error itself keeps all of it).
constexpr std::size_t loggedMessageCharacters = 500;

// The query with the values of the parameters that carry a signature or a token masked.
std::string maskedQuery(std::string_view query) {
  static constexpr std::array<std::string_view, 3> secret{"X-Amz-Signature", "X-Amz-Security-Token",
                                                          "X-Amz-Credential"};
  std::string result;
  std::size_t start = 0;
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view piece = query.substr(start, end - start);
    const std::string_view key = piece.substr(0, piece.find('='));
    const bool hidden =
        std::any_of(secret.begin(), secret.end(), [&](auto name) { return equalsIgnoringCase(key, name); });
    if (start > 0) result += '&';
    result += hidden ? std::string(key) + "=REDACTED" : std::string(piece);
    start = end + 1;
  }
  return result;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

}  // namespace

AWSHTTP::AWSHTTP(AWSCredentials credentials, AWSEndpoints endpoints, HTTPTransport& session, ActivityLog& log,
                 Timing timing)
    : credentials_(std::move(credentials)),
      endpoints_(std::move(endpoints)),
      session_(&session),
      log_(&log),
      timing_(std::move(timing)) {}

AWSHTTP::AWSHTTP(AWSCredentials credentials, AWSEndpoints endpoints, HTTPTransport& session, ActivityLog& log)
    : AWSHTTP(std::move(credentials), std::move(endpoints), session, log, Timing{defaultPause(), currentDate}) {}

AWSHTTP::Pause AWSHTTP::defaultPause() {
  return [](std::chrono::microseconds duration, const std::stop_token& stop) { waitFor(duration, stop); };
}

HTTPResponse AWSHTTP::send(const HTTPRequest& request, std::string_view service, std::string_view body,
                           std::stop_token stop) const {
  return send(request, service, asBytes(body), std::move(stop));
}

HTTPResponse AWSHTTP::send(const HTTPRequest& request, std::string_view service,
                           std::optional<std::span<const std::uint8_t>> body, std::stop_token stop) const {
  const std::string description = describe(request, service);
  for (int retries = 0;; ++retries) {
    const auto pauseBeforeNextTry = [&] {
      timing_.pause(std::chrono::duration_cast<std::chrono::microseconds>(retryDelay * (1 << retries)), stop);
    };
    HTTPResponse response;
    try {
      response = attempt(request, service, body, stop);
    } catch (const TransportError& error) {
      log_->write(description + " -> network error " + std::to_string(error.numericCode()), timing_.now());
      if (!isRetryable(error) || retries >= maxRetries) throw;
      pauseBeforeNextTry();
      continue;
    }
    if (isSuccess(response.status)) {
      log_->write(description + " -> " + std::to_string(response.status), timing_.now());
      return response;
    }
    AWSError error = AWSError::parse(response.status, response.body);
    log_->write(description + " -> " + std::to_string(response.status) + " " + error.code() + ": " +
                    std::string(prefixOfCharacters(error.message(), loggedMessageCharacters)),
                timing_.now());
    if (!isRetryable(error) || retries >= maxRetries) throw error;
    pauseBeforeNextTry();
  }
}

HTTPResponse AWSHTTP::attempt(HTTPRequest request, std::string_view service,
                              std::optional<std::span<const std::uint8_t>> body, const std::stop_token& stop) const {
  const std::string payloadHash = body ? Hashing::sha256Hex(*body) : std::string(Hashing::emptySHA256);
  const SigV4 signer{credentials_, endpoints_.signingRegion(service), std::string(service)};
  signer.sign(request, payloadHash, timing_.now());
  request.body = body;
  return session_->send(request, stop);
}

bool AWSHTTP::isRetryable(const AWSError& error) {
  const auto& code = error.code();
  return error.status() == 500 || error.status() == 503 || code == "SlowDown" || code == "RequestTimeout" ||
         code == "InternalError" || code == "ServiceUnavailable";
}

bool AWSHTTP::isRetryable(const TransportError& error) {
  return std::find(retryableNetworkErrors.begin(), retryableNetworkErrors.end(), error.code()) !=
         retryableNetworkErrors.end();
}

std::string AWSHTTP::describe(const HTTPRequest& request, std::string_view service) {
  const std::string prefix = "aws " + std::string(service) + " ";
  const auto url = URL::parse(request.url);
  if (!url) return prefix + "?";
  // A bare endpoint ("https://host") is a request for "/", which is what goes on the wire.
  const std::string encodedPath = url->percentEncodedPath.empty() ? "/" : url->percentEncodedPath;
  const std::string path = URIEncoding::decode(encodedPath).value_or(encodedPath);
  std::string line = prefix + (request.method.empty() ? "GET" : request.method) + " " + url->host + path;
  if (url->percentEncodedQuery) line += "?" + maskedQuery(*url->percentEncodedQuery);
  return line;
}

}  // namespace zephalt
