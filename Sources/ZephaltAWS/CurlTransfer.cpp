#include "ZephaltAWS/CurlTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ZephaltAWS/ProcessText.h"

namespace zephalt::curl {

namespace {

// The characters of an HTTP token (RFC 9110 §5.6.2): method and header names.
bool isToken(std::string_view text) {
  constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
  });
}

// A CR or LF in a value would end the header early and let the rest of the value become headers
// or a request of its own.
bool isSafeValue(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Methods whose requests carry content by definition; without a body they still say
// "Content-Length: 0", as RFC 9110 §8.6 asks of a client.
bool methodExpectsContent(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

}  // namespace

Transfer::Transfer(const HTTPRequest& request, const HTTPBodyReceiver& receiver,
                   const std::function<void(const HTTPResponse& head)>& statusKnown)
    : request_(request), receiver_(receiver), statusKnown_(statusKnown), easy_(curl_easy_init()) {
  if (easy_ == nullptr) throw std::bad_alloc();
  try {
    setMethodAndBody();
    setHeaders();
  } catch (...) {
    curl_slist_free_all(headerList_);
    curl_easy_cleanup(easy_);
    throw;
  }
  const auto idle = std::max<long>(1, static_cast<long>(request.idleTimeout.count()));
  curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, idle);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeaderLine);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onBodyChunk);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
}

Transfer::~Transfer() {
  curl_easy_cleanup(easy_);
  curl_slist_free_all(headerList_);
}

void Transfer::setMethodAndBody() {
  const std::string method = request_.method.empty() ? "GET" : request_.method;
  if (!isToken(method)) throw std::invalid_argument("HTTP method is not a token");
  if (method == "HEAD") {
    if (request_.body) throw std::invalid_argument("a HEAD request cannot have a body");
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    return;
  }
  if (request_.body || methodExpectsContent(method)) {
    // Every body goes out as an "upload" of known length: unlike curl's POST mode this adds no
    // Content-Type of its own and never falls back to chunked encoding.
    if (request_.body) upload_ = *request_.body;
    curl_easy_setopt(easy_, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload_.size()));
    curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &Transfer::onUploadRead);
    curl_easy_setopt(easy_, CURLOPT_READDATA, this);
    curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, &Transfer::onUploadSeek);
    curl_easy_setopt(easy_, CURLOPT_SEEKDATA, this);
    if (method != "PUT") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
    return;
  }
  if (method == "GET") {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

void Transfer::setHeaders() {
  auto add = [this](const std::string& line) {
    curl_slist* list = curl_slist_append(headerList_, line.c_str());
    if (list == nullptr) throw std::bad_alloc();
    headerList_ = list;
  };
  bool hasAccept = false;
  bool hasExpect = false;
  for (const auto& [name, value] : request_.headers) {
    if (!isToken(name) || !isSafeValue(value)) throw std::invalid_argument("HTTP header field is malformed");
    if (equalsIgnoringCase(name, "Host") || equalsIgnoringCase(name, "Content-Length")) continue;
    hasAccept = hasAccept || equalsIgnoringCase(name, "Accept");
    hasExpect = hasExpect || equalsIgnoringCase(name, "Expect");
    // "Name:" alone would tell curl to drop the header; "Name;" sends it with an empty value.
    add(value.empty() ? name + ";" : name + ": " + value);
  }
  // An empty "Name:" removes a header curl would add on its own.
  if (!hasAccept) add("Accept:");
  if (!hasExpect) add("Expect:");
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
}

size_t Transfer::onHeaderLine(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  transfer.lastActivity_ = Clock::now();
  transfer.headerLine(std::string_view(data, size * count));
  if (transfer.callbackError_) return 0;
  return size * count;
}

void Transfer::headerLine(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // A new header block: after an interim 1xx reply, only the final one counts.
    response_ = HTTPResponse{};
    const auto space = line.find(' ');
    if (space != std::string_view::npos) response_.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    return;
  }
  const std::string_view content = trimmedView(line);
  if (content.empty()) {
    if (response_.status >= 200) deliverHead();
    return;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !response_.headers.empty()) {
    response_.headers.back().value += " " + std::string(content);  // obsolete line folding
    return;
  }
  const auto colon = content.find(':');
  if (colon == std::string_view::npos) return;
  response_.headers.push_back(
      {std::string(content.substr(0, colon)), std::string(trimmedView(content.substr(colon + 1)))});
}

bool Transfer::deliverHead() {
  if (headDelivered_) return true;
  headDelivered_ = true;
  if (!statusKnown_) return true;
  try {
    statusKnown_(response_);
    return true;
  } catch (...) {
    callbackError_ = std::current_exception();
    return false;
  }
}

size_t Transfer::onBodyChunk(char* data, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const size_t length = size * count;
  transfer.lastActivity_ = Clock::now();
  if (!transfer.deliverHead()) return 0;
  if (!transfer.receiver_) {
    transfer.response_.body.append(data, length);
    return length;
  }
  try {
    transfer.receiver_(std::span(reinterpret_cast<const std::uint8_t*>(data), length));
    return length;
  } catch (...) {
    transfer.callbackError_ = std::current_exception();
    return 0;
  }
}

size_t Transfer::onUploadRead(char* buffer, size_t size, size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  const size_t length = std::min(size * count, transfer.upload_.size() - transfer.uploaded_);
  std::memcpy(buffer, transfer.upload_.data() + transfer.uploaded_, length);
  transfer.uploaded_ += length;
  transfer.lastActivity_ = Clock::now();
  return length;
}

// libcurl rewinds when it sends the request again on a fresh connection because a kept-alive one
// turned out closed; without this the transfer would fail instead.
int Transfer::onUploadSeek(void* self, curl_off_t offset, int origin) {
  auto& transfer = *static_cast<Transfer*>(self);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > transfer.upload_.size())
    return CURL_SEEKFUNC_CANTSEEK;
  transfer.uploaded_ = static_cast<std::size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

}  // namespace zephalt::curl
