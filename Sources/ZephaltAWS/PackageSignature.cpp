#include "ZephaltAWS/PackageSignature.h"

#include <cctype>
#include <cstdint>
#include <sstream>
#include <vector>

#include "ZephaltAWS/ProcessText.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt::PackageSignature {

namespace {

constexpr std::string_view kBegin = "-----BEGIN PGP PUBLIC KEY BLOCK-----";
constexpr std::string_view kEnd = "-----END PGP PUBLIC KEY BLOCK-----";

std::vector<std::string_view> trimmedLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    lines.push_back(trimmedView(text.substr(0, end)));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

/// The CRC-24 of OpenPGP armor (RFC 4880 section 6.1).
std::uint32_t crc24(std::string_view bytes) {
  std::uint32_t crc = 0xB704CE;
  for (unsigned char byte : bytes) {
    crc ^= static_cast<std::uint32_t>(byte) << 16;
    for (int bit = 0; bit < 8; ++bit) {
      crc <<= 1;
      if (crc & 0x1000000) crc ^= 0x1864CFB;
    }
  }
  return crc & 0xFFFFFF;
}

bool checksumMatches(std::string_view checksumLine, const std::string& packets) {
  auto checksum = base64Decode(checksumLine.substr(1));
  if (!checksum || checksum->size() != 3) return false;
  std::uint32_t expected =
      (std::uint32_t{(*checksum)[0]} << 16) | (std::uint32_t{(*checksum)[1]} << 8) | (*checksum)[2];
  return crc24(packets) == expected;
}

std::vector<std::string> fields(std::string_view line) {
  std::istringstream stream{std::string(line)};
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::optional<std::string> dearmoredPublicKey(std::string_view armored) {
  auto lines = trimmedLines(armored);
  std::size_t index = 0;
  while (index < lines.size() && lines[index] != kBegin) ++index;
  if (++index >= lines.size()) return std::nullopt;
  // Armor headers ("Version: …") run up to a blank line; some copies leave both out.
  if (lines[index].find(':') != std::string_view::npos || lines[index].empty()) {
    while (index < lines.size() && !lines[index].empty()) ++index;
    ++index;
  }
  std::string base64;
  for (; index < lines.size(); ++index) {
    auto line = lines[index];
    if (line == kEnd || line.starts_with('=')) break;
    base64 += line;
  }
  if (index >= lines.size()) return std::nullopt;
  auto packets = base64Decode(base64);
  if (!packets || packets->empty()) return std::nullopt;
  std::string bytes(packets->begin(), packets->end());
  if (lines[index].starts_with('=') && !checksumMatches(lines[index], bytes)) return std::nullopt;
  return bytes;
}

std::string normalizedFingerprint(std::string_view fingerprint) {
  std::string normalized;
  for (char c : fingerprint)
    if (!std::isspace(static_cast<unsigned char>(c)))
      normalized += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return normalized;
}

bool isTrustedSignature(std::string_view statusLines, std::string_view fingerprint) {
  const std::string pinned = normalizedFingerprint(fingerprint);
  bool good = false;
  bool fromPinnedKey = false;
  for (auto line : trimmedLines(statusLines)) {
    auto words = fields(line);
    if (words.size() < 2 || words[0] != "[GNUPG:]") continue;
    const std::string& keyword = words[1];
    if (keyword == "BADSIG" || keyword == "ERRSIG" || keyword == "NO_PUBKEY" || keyword == "EXPSIG" ||
        keyword == "EXPKEYSIG" || keyword == "REVKEYSIG")
      return false;
    // VALIDSIG <fingerprint> <date> <timestamp> <expires> <version> <reserved> <pubkey algo>
    //          <hash algo> <class> <primary-key fingerprint>: the last names the key, also when a
    //          subkey made the signature.
    if (keyword == "VALIDSIG") {
      if (words.size() < 12 || normalizedFingerprint(words[11]) != pinned) return false;
      fromPinnedKey = true;
    }
    if (keyword == "GOODSIG") good = true;
  }
  return good && fromPinnedKey && !pinned.empty();
}

}  // namespace zephalt::PackageSignature
