#include "ZephaltAWS/URL.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zephalt {

namespace {

bool isHexDigit(char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; }

/// Whether the text holds only characters a URL may carry as written, with well-formed escapes.
bool isWellFormed(std::string_view text) {
  static constexpr std::string_view forbidden = "\"<>\\^`{|}";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte <= 0x20 || byte >= 0x7F || forbidden.find(text[i]) != std::string_view::npos) return false;
    if (text[i] == '%' && (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))) return false;
  }
  return true;
}

bool isValidScheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.';
  });
}

/// Splits "host[:port]" (host possibly a bracketed IPv6 address) into `url`.
bool parseHostAndPort(std::string_view hostPort, URL& url) {
  std::size_t hostEnd = 0;
  if (!hostPort.empty() && hostPort.front() == '[') {
    hostEnd = hostPort.find(']');
    if (hostEnd == std::string_view::npos) return false;
    ++hostEnd;
  } else {
    hostEnd = std::min(hostPort.find(':'), hostPort.size());
    if (hostPort.substr(0, hostEnd).find_first_of("[]") != std::string_view::npos) return false;
  }
  url.host = std::string(hostPort.substr(0, hostEnd));
  if (url.host.empty()) return false;
  const std::string_view rest = hostPort.substr(hostEnd);
  if (rest.empty() || rest == ":") return true;  // "host:" with an empty port means no port
  if (rest.front() != ':') return false;
  const std::string_view digits = rest.substr(1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size() || value > 65535) return false;
  url.port = static_cast<std::uint16_t>(value);
  return true;
}

/// The path with its "." and ".." segments applied (RFC 3986 §5.2.4).
std::string removeDotSegments(std::string_view path) {
  std::string output;
  while (!path.empty()) {
    if (path.starts_with("../")) {
      path.remove_prefix(3);
    } else if (path.starts_with("./")) {
      path.remove_prefix(2);
    } else if (path.starts_with("/./")) {
      path.remove_prefix(2);
    } else if (path == "/.") {
      path = "/";
    } else if (path.starts_with("/../") || path == "/..") {
      path = path.size() == 3 ? std::string_view("/") : path.substr(3);
      const auto lastSlash = output.rfind('/');
      output.erase(lastSlash == std::string::npos ? 0 : lastSlash);
    } else if (path == "." || path == "..") {
      path = {};
    } else {
      const auto next = path.find('/', 1);
      const auto segment = path.substr(0, std::min(next, path.size()));
      output += segment;
      path.remove_prefix(segment.size());
    }
  }
  return output;
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
  if (!isWellFormed(text)) return std::nullopt;
  URL url;
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || !isValidScheme(text.substr(0, schemeEnd))) return std::nullopt;
  url.scheme = std::string(text.substr(0, schemeEnd));
  text.remove_prefix(schemeEnd + 3);

  if (const auto hash = text.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (const auto question = text.find('?'); question != std::string_view::npos) {
    url.percentEncodedQuery = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  const auto pathStart = std::min(text.find('/'), text.size());
  url.percentEncodedPath = std::string(text.substr(pathStart));
  std::string_view authority = text.substr(0, pathStart);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    url.userInfo = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  if (!parseHostAndPort(authority, url)) return std::nullopt;
  return url;
}

std::string URL::string() const {
  std::string text = scheme + "://";
  if (userInfo) text += *userInfo + "@";
  text += host;
  if (port) text += ":" + std::to_string(*port);
  text += percentEncodedPath;
  if (percentEncodedQuery) text += "?" + *percentEncodedQuery;
  if (fragment) text += "#" + *fragment;
  return text;
}

std::optional<URL> URL::resolve(std::string_view reference) const {
  reference = reference.substr(0, std::min(reference.find('#'), reference.size()));
  const auto colon = reference.find(':');
  const auto firstDelimiter = reference.find_first_of("/?");
  if (colon != std::string_view::npos && colon < firstDelimiter && isValidScheme(reference.substr(0, colon)))
    return parse(reference);  // absolute; one without "//" is refused by `parse`
  if (reference.starts_with("//")) return parse(scheme + ":" + std::string(reference));

  URL target = *this;
  target.fragment.reset();
  const auto question = reference.find('?');
  const std::string_view path = reference.substr(0, std::min(question, reference.size()));
  if (question != std::string_view::npos)
    target.percentEncodedQuery = std::string(reference.substr(question + 1));
  else if (!path.empty())
    target.percentEncodedQuery.reset();
  if (path.starts_with("/")) {
    target.percentEncodedPath = removeDotSegments(path);
  } else if (!path.empty()) {
    const auto folderEnd = percentEncodedPath.rfind('/');
    const std::string folder = folderEnd == std::string::npos ? "/" : percentEncodedPath.substr(0, folderEnd + 1);
    target.percentEncodedPath = removeDotSegments(folder + std::string(path));
  }
  // Parsed again, so a reference with characters a URL may not carry is refused.
  return parse(target.string());
}

}  // namespace zephalt
