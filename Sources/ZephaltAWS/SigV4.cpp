#include "ZephaltAWS/SigV4.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "ZephaltAWS/Hashing.h"
#include "ZephaltAWS/URIEncoding.h"
#include "ZephaltCore/Encoding.h"
#include "ZephaltCore/TextCase.h"

namespace zephalt {

namespace {

constexpr std::string_view algorithm = "AWS4-HMAC-SHA256";

std::string uppercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char ch) { return std::toupper(ch); });
  return out;
}

bool isSignedHeader(const std::string& lowerName) {
  if (lowerName.starts_with("x-amz-")) return true;
  return std::ranges::find(SigV4::extraSignedHeaders, lowerName) != SigV4::extraSignedHeaders.end();
}

}  // namespace

std::string SigV4::canonicalHeaderValue(std::string_view value) {
  std::string out;
  std::size_t i = 0;
  while (i < value.size()) {
    const auto start = value.find_first_not_of(" \t", i);
    if (start == std::string_view::npos) break;
    const auto end = std::min(value.find_first_of(" \t", start), value.size());
    if (!out.empty()) out += ' ';
    out += value.substr(start, end - start);
    i = end;
  }
  return out;
}

namespace {

/// Headers that appear more than once are signed as one, their values joined by ",", the way
/// HTTP folds repeated fields.
std::map<std::string, std::string> headersToSign(const std::vector<HTTPHeader>& headers) {
  std::map<std::string, std::string> signedHeaders;
  for (const auto& header : headers) {
    std::string name = lowercased(header.name);
    if (!isSignedHeader(name)) continue;
    auto [it, inserted] = signedHeaders.try_emplace(std::move(name), SigV4::canonicalHeaderValue(header.value));
    if (!inserted) it->second += "," + SigV4::canonicalHeaderValue(header.value);
  }
  return signedHeaders;
}

std::string decodedOrAsWritten(std::string_view text) { return URIEncoding::decode(text).value_or(std::string(text)); }

}  // namespace

std::string amzDate(Date date) {
  // The ISO-8601 form without its separators: "2015-08-30T12:36:00Z" → "20150830T123600Z".
  std::string text = iso8601Seconds(date);
  std::erase_if(text, [](char ch) { return ch == '-' || ch == ':'; });
  return text;
}

std::string hostHeader(const URL& url) {
  if (!url.port) return url.host;
  if ((*url.port == 443 && url.scheme == "https") || (*url.port == 80 && url.scheme == "http")) return url.host;
  return url.host + ":" + std::to_string(*url.port);
}

std::string SigV4::canonicalQuery(const URL& url) {
  if (!url.percentEncodedQuery || url.percentEncodedQuery->empty()) return {};
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string_view rest = *url.percentEncodedQuery;
  while (!rest.empty()) {
    const auto ampersand = std::min(rest.find('&'), rest.size());
    const std::string_view piece = rest.substr(0, ampersand);
    rest.remove_prefix(std::min(ampersand + 1, rest.size()));
    if (piece.empty()) continue;
    const auto equals = piece.find('=');
    const std::string_view key = piece.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
    pairs.emplace_back(URIEncoding::encode(decodedOrAsWritten(key)), URIEncoding::encode(decodedOrAsWritten(value)));
  }
  std::stable_sort(pairs.begin(), pairs.end());
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += key + "=" + value;
  }
  return out;
}

std::string SigV4::canonicalURI(const URL& url) const {
  std::string path = URIEncoding::encodePath(decodedOrAsWritten(url.percentEncodedPath));
  // Every service but S3 expects the path encoded twice, so each "%" of the first pass is itself
  // encoded ("/a%20b" → "/a%2520b").
  if (service != "s3") path = URIEncoding::encodePath(path);
  return path.empty() ? "/" : path;
}

Hashing::Digest SigV4::signingKey(std::string_view dateStamp) const {
  const std::string secretKey = "AWS4" + credentials.secretAccessKey;
  const auto dateKey = Hashing::hmacSHA256(asBytes(secretKey), dateStamp);
  const auto regionKey = Hashing::hmacSHA256(dateKey, region);
  const auto serviceKey = Hashing::hmacSHA256(regionKey, service);
  return Hashing::hmacSHA256(serviceKey, "aws4_request");
}

std::string SigV4::credentialScope(std::string_view dateStamp) const {
  return std::string(dateStamp) + "/" + region + "/" + service + "/aws4_request";
}

std::string SigV4::canonicalRequest(std::string_view method, const URL& url, std::string_view query,
                                    const std::map<std::string, std::string>& headers, std::string_view payload) const {
  std::string headerBlock;
  std::string signedHeaders;
  for (const auto& [name, value] : headers) {
    headerBlock += name + ":" + value + "\n";
    if (!signedHeaders.empty()) signedHeaders += ';';
    signedHeaders += name;
  }
  return uppercased(method) + "\n" + canonicalURI(url) + "\n" + std::string(query) + "\n" + headerBlock + "\n" +
         signedHeaders + "\n" + std::string(payload);
}

std::string SigV4::stringToSign(std::string_view canonicalRequest, std::string_view timestamp) const {
  return std::string(algorithm) + "\n" + std::string(timestamp) + "\n" + credentialScope(timestamp.substr(0, 8)) +
         "\n" + Hashing::sha256Hex(canonicalRequest);
}

SigV4::Signature SigV4::signature(std::string_view method, const URL& url, std::string_view query,
                                  const std::map<std::string, std::string>& headers, std::string_view payload,
                                  std::string_view timestamp) const {
  Signature result;
  for (const auto& entry : headers) {
    if (!result.signedHeaders.empty()) result.signedHeaders += ';';
    result.signedHeaders += entry.first;
  }
  const std::string toSign = stringToSign(canonicalRequest(method, url, query, headers, payload), timestamp);
  result.signature = Hashing::hex(Hashing::hmacSHA256(signingKey(timestamp.substr(0, 8)), toSign));
  return result;
}

void SigV4::sign(HTTPRequest& request, std::string_view payloadSHA256, Date date) const {
  std::erase_if(request.headers, [](const HTTPHeader& header) { return lowercased(header.name) == "authorization"; });
  const std::string timestamp = amzDate(date);
  request.setHeader("x-amz-date", timestamp);
  if (service == "s3") request.setHeader("x-amz-content-sha256", std::string(payloadSHA256));
  if (credentials.sessionToken) request.setHeader("x-amz-security-token", *credentials.sessionToken);

  auto headers = headersToSign(request.headers);
  const URL url = URL::parse(request.url).value_or(URL{});
  headers["host"] = hostHeader(url);  // any Host field on the request is ignored: the transport sets it
  const std::string method = request.method.empty() ? "GET" : request.method;
  const auto [signedHeaders, signature] =
      this->signature(method, url, canonicalQuery(url), headers, payloadSHA256, timestamp);
  request.setHeader("Authorization", std::string(algorithm) + " Credential=" + credentials.accessKeyID + "/" +
                                         credentialScope(std::string_view(timestamp).substr(0, 8)) +
                                         ", SignedHeaders=" + signedHeaders + ", Signature=" + signature);
}

URL presignedURL(const URL& url, std::string_view method, const AWSCredentials& credentials, std::string_view region,
                 std::string_view service, std::int64_t expires, Date date) {
  const SigV4 signer{credentials, std::string(region), std::string(service)};
  const std::string timestamp = amzDate(date);
  std::vector<std::pair<std::string_view, std::string>> parameters{
      {"X-Amz-Algorithm", std::string(algorithm)},
      {"X-Amz-Credential",
       credentials.accessKeyID + "/" + signer.credentialScope(std::string_view(timestamp).substr(0, 8))},
      {"X-Amz-Date", timestamp},
      {"X-Amz-Expires", std::to_string(expires)},
      {"X-Amz-SignedHeaders", "host"},
  };
  if (credentials.sessionToken) parameters.emplace_back("X-Amz-Security-Token", *credentials.sessionToken);

  std::string query = url.percentEncodedQuery.value_or("");
  for (const auto& [name, value] : parameters) {
    if (!query.empty()) query += '&';
    query += std::string(name) + "=" + URIEncoding::encode(value);
  }
  URL presigned = url;
  presigned.percentEncodedQuery = query;
  const auto result = signer.signature(method, presigned, SigV4::canonicalQuery(presigned), {{"host", hostHeader(url)}},
                                       Hashing::unsignedPayload, timestamp);
  *presigned.percentEncodedQuery += "&X-Amz-Signature=" + result.signature;
  return presigned;
}

}  // namespace zephalt
