// AWS's published Signature Version 4 test suite (Tests/Data/aws-sigv4-suite): each case
// must give the suite's canonical request, string to sign and signature byte for byte, in the
// header form and the query (presigned) form.
//
// How the suite's cases map onto our signer:
// - "normalize": true cases are non-S3 services (path encoded twice); "normalize": false cases
//   have S3's shape (path signed as sent, encoded once). The suite calls its service "service",
//   so for the S3-shaped cases the canonical request comes from an "s3" signer and the string to
//   sign and signature from one with the suite's scope.
// - Our signer signs only "x-amz-*" headers, host and four more; the suite signs every header.
//   So every case goes through the public seam (canonical request → string to sign → signature),
//   and cases whose headers our rule covers are also signed end to end with `sign`.
// - The suite's query form signs the body hash; our presigned URLs sign "UNSIGNED-PAYLOAD". The
//   query form therefore checks the parameters `presignedURL` adds (through the canonical query)
//   and signs them with the suite's payload hash through the seam.
//
// Cases that do not apply, and why:
// - get-relative-normalized, get-relative-relative-normalized, get-slash-dot-slash-normalized,
//   get-slash-normalized, get-slash-pointless-dot-normalized, get-slashes-normalized: the suite
//   removes dot segments and empty segments before signing. We sign the path as written; the
//   clients never send such paths (their S3-shaped "-unnormalized" twins do run).
// - get-space-normalized, get-utf8: the request line holds a raw blank or non-ASCII character. A
//   URL carries it percent-encoded, and a non-S3 service signs that encoded path encoded again
//   (%2520), which a raw request line cannot express. get-space-unnormalized runs in S3 shape,
//   and the differential test against AWS's JavaScript signer covers encoded non-S3 paths.
// - Query form only: every case whose request has a header besides Host (our presigned URLs sign
//   the host alone), and post-sts-header-after (the suite adds the token after signing; we
//   always sign it).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/Hashing.h"
#include "ZephaltAWS/SigV4.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::set<std::string> normalisationCases{
    "get-relative-normalized",
    "get-relative-relative-normalized",
    "get-slash-dot-slash-normalized",
    "get-slash-normalized",
    "get-slash-pointless-dot-normalized",
    "get-slashes-normalized",
    "get-space-normalized",
    "get-utf8",
};

fs::path suiteFolder() { return test::testData() / "aws-sigv4-suite"; }

/// The request of `request.txt`: request line, header lines (continuation lines folded into the
/// previous value with a blank) and the body after the first empty line.
struct SuiteRequest {
  std::string method;
  std::string target;
  std::vector<HTTPHeader> headers;
  std::string body;
};

SuiteRequest parseRequest(const std::string& text) {
  SuiteRequest request;
  std::size_t position = 0;
  const auto nextLine = [&]() -> std::optional<std::string> {
    if (position > text.size()) return std::nullopt;
    const auto end = std::min(text.find('\n', position), text.size());
    std::string line = text.substr(position, end - position);
    position = end + 1;
    return line;
  };
  const std::string requestLine = nextLine().value_or("");
  request.method = requestLine.substr(0, requestLine.find(' '));
  const auto targetStart = requestLine.find(' ') + 1;
  request.target = requestLine.substr(targetStart, requestLine.rfind(' ') - targetStart);
  while (auto line = nextLine()) {
    if (line->empty()) break;
    if (line->front() == ' ' || line->front() == '\t') {
      request.headers.back().value += " " + *line;
    } else {
      const auto colon = line->find(':');
      request.headers.push_back({line->substr(0, colon), line->substr(colon + 1)});
    }
  }
  if (position < text.size()) request.body = text.substr(position);
  return request;
}

/// The request target as it would travel in a URL: characters a URL cannot hold as written
/// (blanks, non-ASCII, quotes and the like) percent-encoded, everything else untouched.
std::string wireEncoded(std::string_view target) {
  static constexpr std::string_view notInURLs = "\"<>\\^`{|}";
  std::string out;
  for (char ch : target) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= 0x20 || byte >= 0x7F || notInURLs.find(ch) != std::string_view::npos) {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out;
}

Date parseTimestamp(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &s) != 6)
    throw std::runtime_error("bad timestamp " + text);
  using namespace std::chrono;
  return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

/// Everything one case needs, read from its folder.
struct SuiteCase {
  std::string name;
  fs::path folder;
  json context;
  SuiteRequest request;
  URL url;
  AWSCredentials credentials;
  std::string region;
  std::string service;
  Date date;
  std::string timestamp;
  bool s3Shape = false;
  bool omitToken = false;
  std::string payload;

  std::string expected(const std::string& file) const { return readFileContents(folder / file); }
  /// Signs with the suite's own scope (its region and service name).
  SigV4 scopeSigner() const { return {credentials, region, service}; }
  /// Puts the path in canonical form: S3's rule for S3-shaped cases, the suite's service otherwise.
  SigV4 pathSigner() const { return {credentials, region, s3Shape ? "s3" : service}; }
};

SuiteCase loadCase(const fs::path& folder) {
  SuiteCase c;
  c.name = folder.filename().string();
  c.folder = folder;
  c.context = json::parse(readFileContents(folder / "context.json"));
  c.request = parseRequest(readFileContents(folder / "request.txt"));
  std::string host;
  for (const auto& header : c.request.headers)
    if (header.name == "Host") host = header.value;
  c.url = URL::parse("https://" + host + wireEncoded(c.request.target)).value();
  const auto& credentials = c.context["credentials"];
  c.credentials = {credentials["access_key_id"], credentials["secret_access_key"]};
  if (credentials.contains("token")) c.credentials.sessionToken = credentials["token"].get<std::string>();
  c.region = c.context["region"];
  c.service = c.context["service"];
  c.date = parseTimestamp(c.context["timestamp"]);
  c.timestamp = amzDate(c.date);
  c.s3Shape = !c.context["normalize"].get<bool>();
  c.omitToken = c.context.value("omit_session_token", false);
  c.payload = Hashing::sha256Hex(c.request.body);
  return c;
}

/// The request's headers as signed: lower-case names, normalised values, repeats joined by ",".
std::map<std::string, std::string> canonicalHeaders(const std::vector<HTTPHeader>& headers) {
  std::map<std::string, std::string> out;
  for (const auto& header : headers) {
    std::string name = header.name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
    const std::string value = SigV4::canonicalHeaderValue(header.value);
    auto [it, inserted] = out.try_emplace(name, value);
    if (!inserted) it->second += "," + value;
  }
  return out;
}

/// Checks canonical request, string to sign and signature of one form ("header" or "query").
void expectForm(const SuiteCase& c, const std::string& form, const URL& url, const std::string& query,
                const std::map<std::string, std::string>& headers) {
  const std::string canonical = c.pathSigner().canonicalRequest(c.request.method, url, query, headers, c.payload);
  EXPECT_EQ(canonical, c.expected(form + "-canonical-request.txt"));
  const std::string toSign = c.scopeSigner().stringToSign(canonical, c.timestamp);
  EXPECT_EQ(toSign, c.expected(form + "-string-to-sign.txt"));
  const auto key = c.scopeSigner().signingKey(c.timestamp.substr(0, 8));
  EXPECT_EQ(Hashing::hex(Hashing::hmacSHA256(key, toSign)), c.expected(form + "-signature.txt"));
  if (!c.s3Shape) {
    const auto composed = c.scopeSigner().signature(c.request.method, url, query, headers, c.payload, c.timestamp);
    EXPECT_EQ(composed.signature, c.expected(form + "-signature.txt"));
  }
}

void checkHeaderForm(const SuiteCase& c) {
  auto headers = canonicalHeaders(c.request.headers);
  headers["x-amz-date"] = c.timestamp;
  if (c.credentials.sessionToken && !c.omitToken) headers["x-amz-security-token"] = *c.credentials.sessionToken;
  if (c.context["sign_body"].get<bool>()) headers["x-amz-content-sha256"] = c.payload;
  expectForm(c, "header", c.url, SigV4::canonicalQuery(c.url), headers);
}

/// Whether `sign` itself, with its own choice of headers, must reproduce the suite's header.
bool signsEndToEnd(const SuiteCase& c) {
  if (c.s3Shape || c.omitToken || c.context["sign_body"].get<bool>()) return false;
  for (const auto& [name, value] : canonicalHeaders(c.request.headers))
    if (name != "host" && !name.starts_with("x-amz-") &&
        std::ranges::find(SigV4::extraSignedHeaders, name) == SigV4::extraSignedHeaders.end())
      return false;
  return true;
}

void checkSign(const SuiteCase& c) {
  HTTPRequest request{.method = c.request.method, .url = c.url.string()};
  for (const auto& header : c.request.headers)
    if (header.name != "Host") request.headers.push_back(header);
  c.scopeSigner().sign(request, c.payload, c.date);
  const std::string signedRequest = c.expected("header-signed-request.txt");
  const auto start = signedRequest.find("Authorization:") + std::string_view("Authorization:").size();
  EXPECT_EQ(request.header("Authorization"), signedRequest.substr(start, signedRequest.find('\n', start) - start));
}

void checkQueryForm(const SuiteCase& c) {
  const URL presigned = presignedURL(c.url, c.request.method, c.credentials, c.region, c.service,
                                     c.context["expiration_in_seconds"].get<std::int64_t>(), c.date);
  URL unsignedURL = presigned;
  const std::string& query = *presigned.percentEncodedQuery;
  unsignedURL.percentEncodedQuery = query.substr(0, query.rfind("&X-Amz-Signature="));
  expectForm(c, "query", unsignedURL, SigV4::canonicalQuery(unsignedURL), {{"host", hostHeader(c.url)}});
}

TEST(SigV4Suite, MatchesAWSPublishedVectors) {
  ASSERT_TRUE(fs::is_directory(suiteFolder())) << suiteFolder();
  std::set<std::string> seen;
  int headerForms = 0, endToEnd = 0, queryForms = 0;
  for (const auto& entry : fs::directory_iterator(suiteFolder())) {
    if (!entry.is_directory()) continue;
    const SuiteCase c = loadCase(entry.path());
    seen.insert(c.name);
    if (normalisationCases.contains(c.name)) continue;
    SCOPED_TRACE(c.name);
    checkHeaderForm(c);
    ++headerForms;
    if (signsEndToEnd(c)) {
      checkSign(c);
      ++endToEnd;
    }
    if (canonicalHeaders(c.request.headers).size() == 1 && !c.omitToken) {
      checkQueryForm(c);
      ++queryForms;
    }
  }
  for (const auto& name : normalisationCases) EXPECT_TRUE(seen.contains(name)) << "no suite case " << name;
  // The suite holds 38 cases; a smaller count means cases went missing, not that they passed.
  EXPECT_EQ(seen.size(), 38u);
  EXPECT_EQ(headerForms, 30);
  EXPECT_EQ(endToEnd, 14);
  EXPECT_EQ(queryForms, 21);
}

}  // namespace
}  // namespace zephalt
