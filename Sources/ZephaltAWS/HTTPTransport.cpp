#include "ZephaltAWS/HTTPTransport.h"

#include <algorithm>

#include "ZephaltAWS/URL.h"

namespace zephalt {

namespace {

char asciiLower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

std::optional<std::string> findHeader(const std::vector<HTTPHeader>& headers, std::string_view name) {
  for (const auto& header : headers)
    if (equalsIgnoringCase(header.name, name)) return header.value;
  return std::nullopt;
}

bool isFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isCredentialHeader(std::string_view name) {
  return equalsIgnoringCase(name, "Authorization") || equalsIgnoringCase(name, "Proxy-Authorization") ||
         equalsIgnoringCase(name, "Cookie") || (name.size() >= 6 && equalsIgnoringCase(name.substr(0, 6), "X-Amz-"));
}

std::uint16_t effectivePort(const URL& url) {
  return url.port.value_or(equalsIgnoringCase(url.scheme, "https") ? 443 : 80);
}

bool isSameOrigin(const URL& a, const URL& b) {
  return equalsIgnoringCase(a.scheme, b.scheme) && equalsIgnoringCase(a.host, b.host) &&
         effectivePort(a) == effectivePort(b);
}

/// The request for the next hop of a redirect from `from` to `location`.
HTTPRequest redirected(const HTTPRequest& request, const URL& from, const std::string& location) {
  const auto colon = location.find(':');
  if (colon != std::string::npos && colon < location.find_first_of("/?#")) {
    const std::string_view scheme = std::string_view(location).substr(0, colon);
    if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https"))
      throw TransportError(TransportError::Code::unsupportedURL, "redirect to a scheme other than http(s)");
  }
  const auto to = from.resolve(location);
  if (!to) throw TransportError(TransportError::Code::badServerResponse, "redirect to something that is no URL");
  const bool secure = equalsIgnoringCase(to->scheme, "https");
  if (!secure && equalsIgnoringCase(from.scheme, "https"))
    throw TransportError(TransportError::Code::unsupportedURL, "redirect from https to plain http");
  HTTPRequest next = request;
  next.method = "GET";
  next.url = to->string();
  if (!isSameOrigin(from, *to))
    std::erase_if(next.headers, [](const HTTPHeader& header) { return isCredentialHeader(header.name); });
  return next;
}

}  // namespace

HTTPResponse sendFollowingRedirects(HTTPTransport& transport, const HTTPRequest& request, std::stop_token stop,
                                    const HTTPBodyReceiver& receiver,
                                    const std::function<void(const HTTPResponse& head)>& statusKnown) {
  const bool isGet = request.method.empty() || request.method == "GET";
  HTTPRequest current = request;
  for (int hops = 0;; ++hops) {
    // Whether the reply now arriving is a hop to follow rather than the answer.
    bool hop = false;
    const auto head = [&](const HTTPResponse& response) {
      hop = isGet && isFollowedRedirect(response.status) && response.header("Location").has_value();
      if (!hop && statusKnown) statusKnown(response);
    };
    const auto chunk = [&](std::span<const std::uint8_t> bytes) {
      if (!hop && receiver) receiver(bytes);
    };
    HTTPResponse response =
        receiver ? transport.send(current, stop, chunk, head) : transport.send(current, stop, {}, head);
    const auto location = response.header("Location");
    if (!isGet || !isFollowedRedirect(response.status) || !location) return response;
    if (hops == maxRedirects) throw TransportError(TransportError::Code::tooManyRedirects, "too many redirects");
    const auto from = URL::parse(current.url);
    if (!from) throw TransportError(TransportError::Code::badURL, "the request's URL does not parse");
    current = redirected(current, *from, *location);
  }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

std::optional<std::string> HTTPRequest::header(std::string_view name) const { return findHeader(headers, name); }

void HTTPRequest::setHeader(std::string_view name, std::string value) {
  std::erase_if(headers, [&](const HTTPHeader& header) { return equalsIgnoringCase(header.name, name); });
  headers.push_back({std::string(name), std::move(value)});
}

std::optional<std::string> HTTPResponse::header(std::string_view name) const { return findHeader(headers, name); }

}  // namespace zephalt
