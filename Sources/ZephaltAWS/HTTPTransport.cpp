#include "ZephaltAWS/HTTPTransport.h"

#include <algorithm>

namespace zephalt {

namespace {

char asciiLower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

std::optional<std::string> findHeader(const std::vector<HTTPHeader>& headers, std::string_view name) {
  for (const auto& header : headers)
    if (equalsIgnoringCase(header.name, name)) return header.value;
  return std::nullopt;
}

}  // namespace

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
