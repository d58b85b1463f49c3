/*
 * Converts between bytes and text: lowercase hex, padded base64, UTF-8 validation, and replacement
 * of bad UTF-8 one byte at a time. It also cuts a string after a given number of user-perceived
 * characters with ICU's character break iterator. Decoders return nullopt on bad input instead of
 * throwing, and the UTF-8 helpers work on raw bytes with no locale.
 */
#include "ZephaltCore/Encoding.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace zephalt {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The length of the sequence a lead byte announces (0 for a byte that cannot lead one).
std::size_t utf8SequenceLength(unsigned char lead) {
  // Only bytes that can lead a well-formed sequence give a length: 0xC0, 0xC1, 0xF5 and above, and
  // the continuation bytes 0x80–0xBF all give 0.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

int base64Value(char ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '+') return 62;
  if (ch == '/') return 63;
  return -1;
}

}  // namespace

std::string hexString(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const auto byte : bytes) {
    // The high nibble comes first, so 0xA7 gives "a7".
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 0x0F];
  }
  return text;
}

std::string hexString(std::string_view bytes) { return hexString(asBytes(bytes)); }

std::optional<std::vector<std::uint8_t>> bytesFromHex(std::string_view hex) {
  // An odd count cannot make whole bytes. Below, a negative digit value rejects the whole input.
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexDigitValue(hex[i]);
    const int low = hexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  // (n + 2) / 3 * 4 is the padded output length; 5 bytes give 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes make 24 bits, which split into four 6-bit alphabet indices.
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    text += base64Alphabet[group >> 18 & 63];
    text += base64Alphabet[group >> 12 & 63];
    text += base64Alphabet[group >> 6 & 63];
    text += base64Alphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // Bytes past the end count as zero. One leftover byte gives two characters and "==", two give
    // three characters and "="; for example, the single byte 0x4D becomes "TQ==".
    const std::uint32_t group = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    text += base64Alphabet[group >> 18 & 63];
    text += base64Alphabet[group >> 12 & 63];
    text += rest == 2 ? base64Alphabet[group >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

std::string base64Encode(std::string_view bytes) { return base64Encode(asBytes(bytes)); }

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // A final group of one character holds only 6 bits, which is less than a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char ch : text) {
    const int value = base64Value(ch);
    if (value < 0) return std::nullopt;
    buffer = buffer << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    // Each time 8 bits have built up, a byte is emitted; fewer than 8 bits left over at the end
    // are dropped. For example, "TQ" gives 12 bits, which is one byte 0x4D with 4 bits dropped.
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(buffer >> bits & 0xFF));
    }
  }
  return bytes;
}

bool isValidUTF8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int length;
    std::uint32_t value;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid.
    if (end - p < length) return false;
    for (int i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      value = value << 6 | (p[i] & 0x3F);
    }
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (a value smaller than the least that needs this length, such as C0 80
    // for 0), values above U+10FFFF, and surrogates.
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    p += length;
  }
  return true;
}

std::string replacingInvalidUTF8(std::string_view text) {
  // Valid text is copied unchanged, without the byte-by-byte pass.
  if (isValidUTF8(text)) return std::string(text);
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(text[at]));
    // Each bad byte becomes one U+FFFD and the scan moves on to the next byte, so a broken 3-byte
    // sequence can produce up to three replacements.
    if (length > 0 && at + length <= text.size() && isValidUTF8(text.substr(at, length))) {
      result.append(text.substr(at, length));
      at += length;
    } else {
      result.append("\xEF\xBF\xBD");
      ++at;
    }
  }
  return result;
}

std::string_view prefixOfCharacters(std::string_view text, std::size_t count) {
  // Every character takes at least one byte.
  if (text.size() <= count) return text;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> utf8(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // When ICU fails, the result is an empty view at the start of the text rather than an exception.
  if (U_FAILURE(status)) return text.substr(0, 0);
  characters->setText(utf8.get(), status);
  if (U_FAILURE(status)) return text.substr(0, 0);
  // Over UTF-8 text the boundaries are byte offsets, each at the start of a sequence.
  std::int32_t end = characters->first();
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t next = characters->next();
    // If the text has fewer than `count` characters, the whole text is returned.
    if (next == icu::BreakIterator::DONE) return text;
    end = next;
  }
  // `end` is the byte offset just past the count-th character, so with count 1, an "e" followed by
  // a combining accent keeps the accent with the "e".
  return text.substr(0, static_cast<std::size_t>(end));
}

}  // namespace zephalt
