#include "ZephaltAWS/ProcessText.h"

#include "ZephaltCore/Encoding.h"

namespace zephalt {

namespace {

/// The length of the sequence a lead byte announces (0 for a byte that cannot lead one).
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string textFromOutput(std::string_view bytes) {
  if (isValidUTF8(bytes)) return std::string(bytes);
  std::string text;
  for (std::size_t index = 0; index < bytes.size();) {
    std::size_t length = sequenceLength(static_cast<unsigned char>(bytes[index]));
    if (length > 0 && index + length <= bytes.size() && isValidUTF8(bytes.substr(index, length))) {
      text.append(bytes.substr(index, length));
      index += length;
    } else {
      text.append("\xEF\xBF\xBD");
      ++index;
    }
  }
  return text;
}

std::string trimmedText(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string_view trimmedView(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace zephalt
