#include "ZephaltAWS/AWSError.h"

#include <optional>

#include "ZephaltAWS/XML.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace {

std::string describe(const std::string& code, const std::string& message) {
  return message.empty() ? code : code + ": " + message;
}

std::optional<std::string> textValue(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

/// The last non-empty piece between "#" signs ("aws.ns#Throttling" → "Throttling"); a code made
/// only of "#" signs stays as it is.
std::string lastCodePiece(const std::string& code) {
  std::string last;
  std::size_t start = 0;
  while (start <= code.size()) {
    const auto hash = std::min(code.find('#', start), code.size());
    if (hash > start) last = code.substr(start, hash - start);
    start = hash + 1;
  }
  return last.empty() ? code : last;
}

std::optional<AWSError> fromJSON(int status, std::string_view body) {
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  std::string code = textValue(json, "__type").value_or(textValue(json, "code").value_or(""));
  if (code.empty()) return std::nullopt;
  std::string message = textValue(json, "Message").value_or(textValue(json, "message").value_or(""));
  return AWSError(status, lastCodePiece(code), std::move(message));
}

std::optional<AWSError> fromXML(int status, std::string_view body) {
  const XMLTreeNode root = XML::parse(body);
  const XMLTreeNode* codeNode = root.find("Code");
  if (codeNode == nullptr && root.name() == "Code") codeNode = &root;
  if (codeNode == nullptr || codeNode->text().empty()) return std::nullopt;
  return AWSError(status, codeNode->text(), XML::textOf(root.find("Message")));
}

std::string codeForStatus(int status) {
  switch (status) {
    case 400:
      return "BadRequest";
    case 403:
      return "Forbidden";
    case 404:
      return "NotFound";
    case 409:
      return "Conflict";
    case 412:
      return "PreconditionFailed";
    case 416:
      return "InvalidRange";
    case 503:
      return "ServiceUnavailable";
    default:
      return "HTTP" + std::to_string(status);
  }
}

/// Number of bytes of the well-formed UTF-8 character at `i`, or the length of the maximal
/// ill-formed subpart there as a negative number (each such subpart becomes one U+FFFD).
int utf8SequenceAt(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = at(i);
  if (lead < 0x80) return 1;
  int length = 0;
  unsigned low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (i + k >= text.size()) return -k;
    const unsigned byte = at(i + k);
    const bool valid = k == 1 ? (byte >= low && byte <= high) : (byte >= 0x80 && byte <= 0xBF);
    if (!valid) return -k;
  }
  return length;
}

}  // namespace

std::string AWSError::bodyText(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size();) {
    const int length = utf8SequenceAt(body, i);
    if (length > 0) {
      out.append(body.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      out += "\xEF\xBF\xBD";
      i += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

AWSError::AWSError(int status, std::string code, std::string message)
    : std::runtime_error(describe(code, message)),
      status_(status),
      code_(std::move(code)),
      message_(std::move(message)) {}

std::string AWSError::errorDescription() const { return describe(code_, message_); }

AWSError AWSError::parse(int status, std::string_view body) {
  if (auto error = fromJSON(status, body)) return *error;
  if (auto error = fromXML(status, body)) return *error;
  return AWSError(status, codeForStatus(status), bodyText(body));
}

}  // namespace zephalt
