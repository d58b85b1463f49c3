#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zephalt {

/// An absolute URL split into its components, keeping the path and the query exactly as written
/// (still percent-encoded). Signing must see the bytes that go on the wire, so nothing here ever
/// decodes, normalises or re-encodes a component; `string()` puts the parts back together as they
/// are.
struct URL {
  /// The scheme as written, e.g. "https".
  std::string scheme;
  /// The user information before "@", when the URL has one.
  std::optional<std::string> userInfo;
  /// The host as written; an IPv6 address keeps its brackets ("[::1]").
  std::string host;
  /// The port, when the URL names one.
  std::optional<std::uint16_t> port;
  /// The path, still percent-encoded; may be empty ("https://host").
  std::string percentEncodedPath;
  /// The text after "?", still percent-encoded; absent without "?", empty for a bare "?".
  std::optional<std::string> percentEncodedQuery;
  /// The text after "#", when there is one.
  std::optional<std::string> fragment;

  /// Splits an absolute URL of the form scheme "://" [user "@"] host [":" port] path ["?" query]
  /// ["#" fragment]. Absent when the text is not such a URL: no scheme or host, a port that is not
  /// a number up to 65535, a character that a URL may not hold as is (controls, blanks, non-ASCII,
  /// `"<>\^`{|}`) or a "%" not followed by two hexadecimal digits.
  static std::optional<URL> parse(std::string_view text);

  /// The URL as text: the components joined again without any re-encoding.
  std::string string() const;

  /// The URL a reference found in this URL's document or reply (a "Location" header) points to,
  /// resolved as RFC 3986 §5.2 says: an absolute URL as it is, "//host/…" with this scheme,
  /// "/path", "path" (relative to this URL's folder, with "." and ".." segments removed) and
  /// "?query" against this URL. The fragment is dropped (it never goes on the wire). Absent when
  /// the result is not a URL `parse` accepts, or for a scheme without "//" ("mailto:").
  std::optional<URL> resolve(std::string_view reference) const;

  bool operator==(const URL&) const = default;
};

}  // namespace zephalt
