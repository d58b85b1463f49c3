#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zephalt {

/// The bytes of a text, viewed in place (no copy); valid as long as the text is.
inline std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// The value of one hexadecimal digit (either case), or -1 for any other character.
constexpr int hexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

/// Lower-case hexadecimal text of the bytes.
std::string hexString(std::span<const std::uint8_t> bytes);
std::string hexString(std::string_view bytes);

/// The bytes of a hexadecimal text (either case); absent for an odd length or a non-hex digit.
std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view hex);

/// Standard Base64 with padding (RFC 4648 §4).
std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);

/// Decodes standard Base64; padding is optional, white space is not allowed. Absent when the
/// text is not Base64.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

/// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUTF8(std::string_view text);

/// `text` as well-formed UTF-8: valid sequences are kept, every byte that does not start one
/// becomes U+FFFD. Valid text comes back unchanged.
std::string replacingInvalidUTF8(std::string_view text);

/// The first `count` characters of UTF-8 `text` as a person counts them: extended grapheme
/// clusters by Unicode's rules (ICU), so "é" written as e and a combining accent, a flag or a
/// family emoji is one character, and "\r\n" is one. The cut never falls inside a character or
/// a UTF-8 sequence; an ill-formed sequence counts as one character (as U+FFFD would).
/// The whole text when it has no more than `count` characters. Reentrant.
std::string_view prefixOfCharacters(std::string_view text, std::size_t count);

}  // namespace zephalt
