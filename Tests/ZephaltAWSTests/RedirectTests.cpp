#include <gtest/gtest.h>

#include "Support/AWS/TestPeer.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltAWS/URL.h"

namespace zephalt {
namespace {

using test::TestPeer;
using Code = TransportError::Code;

TEST(URLResolve, ReferencesAsRFC3986Resolves) {
  const auto base = URL::parse("https://h.example:8443/a/b/c?q=1#f");
  ASSERT_TRUE(base);
  const struct {
    const char* reference;
    const char* expected;
  } cases[] = {
      {"https://other.example/x?y", "https://other.example/x?y"},
      {"http://other.example", "http://other.example"},
      {"//cdn.example/p", "https://cdn.example/p"},
      {"/root/file", "https://h.example:8443/root/file"},
      {"d", "https://h.example:8443/a/b/d"},
      {"./d/", "https://h.example:8443/a/b/d/"},
      {"../d?z=2", "https://h.example:8443/a/d?z=2"},
      {"../../../../d", "https://h.example:8443/d"},
      {"/a/./b/../c", "https://h.example:8443/a/c"},
      {"?other=2", "https://h.example:8443/a/b/c?other=2"},
      {"e#frag", "https://h.example:8443/a/b/e"},
      {"", "https://h.example:8443/a/b/c?q=1"},
  };
  for (const auto& c : cases) {
    const auto resolved = base->resolve(c.reference);
    ASSERT_TRUE(resolved) << c.reference;
    EXPECT_EQ(resolved->string(), c.expected) << c.reference;
  }
  for (const char* bad : {"mailto:a@b", "/with space", "https://", "//"}) EXPECT_FALSE(base->resolve(bad)) << bad;
}

// Downloads through the real transport between two loopback peers: "home" (also with a TLS port
// whose certificate nobody trusts) and "elsewhere", another origin.
class RedirectTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<TestPeer>("wire-peer.js", /*tls=*/true);
    elsewhere_ = std::make_unique<TestPeer>("wire-peer.js");
  }
  static void TearDownTestSuite() {
    home_.reset();
    elsewhere_.reset();
  }
  void SetUp() override {
    for (auto* peer : {home_.get(), elsewhere_.get()}) {
      peer->clearScript();
      peer->clearRequests();
    }
  }

  static nlohmann::json redirect(const std::string& path, int status, const std::string& location) {
    return {{"match", {{"path", path}}}, {"status", status}, {"headers", {{"Location", location}}}, {"body", "moved"}};
  }
  static nlohmann::json answer(const std::string& path, const std::string& body) {
    return {{"match", {{"path", path}}}, {"status", 200}, {"body", body}};
  }

  HTTPRequest get(const std::string& url) {
    HTTPRequest request;
    request.url = url;
    request.headers = {{"Authorization", "secret"},
                       {"Cookie", "c=1"},
                       {"X-Amz-Security-Token", "token"},
                       {"Range", "bytes=0-3"},
                       {"Accept", "*/*"}};
    return request;
  }

  // The body a download receives, with the heads `statusKnown` saw.
  std::string download(const HTTPRequest& request, std::vector<int>* heads = nullptr) {
    std::string body;
    const auto response = sendFollowingRedirects(
        transport_, request, {}, [&](std::span<const std::uint8_t> chunk) { body.append(chunk.begin(), chunk.end()); },
        [&](const HTTPResponse& head) {
          if (heads) heads->push_back(head.status);
        });
    EXPECT_EQ(response.status, 200);
    return body;
  }

  Code failureOf(const HTTPRequest& request) {
    try {
      sendFollowingRedirects(transport_, request, {});
    } catch (const TransportError& error) {
      return error.code();
    }
    ADD_FAILURE() << "no transport error";
    return Code::unknown;
  }

  static inline std::unique_ptr<TestPeer> home_;
  static inline std::unique_ptr<TestPeer> elsewhere_;
  CurlHTTPTransport transport_;
};

TEST_F(RedirectTest, AGetFollowsEachRedirectCodeAndSeesOnlyTheFinalReply) {
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    SetUp();
    home_->script({redirect("/start", status, "/middle"), redirect("/middle", status, "next/../final?x=1"),
                   answer("/final", "the file")});
    std::vector<int> heads;
    EXPECT_EQ(download(get(home_->url() + "/start"), &heads), "the file");
    EXPECT_EQ(heads, std::vector<int>{200});  // the redirects' heads and bodies stay inside
    const auto requests = home_->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].url, "/final?x=1");
    // On the same origin every header goes along.
    for (const auto& request : requests) {
      EXPECT_EQ(request.method, "GET");
      EXPECT_EQ(request.header("Authorization"), "secret");
      EXPECT_EQ(request.header("Range"), "bytes=0-3");
    }
  }
}

TEST_F(RedirectTest, CredentialsStayWithTheirOrigin) {
  home_->script(redirect("/start", 302, elsewhere_->url() + "/file"));
  elsewhere_->script(answer("/file", "elsewhere"));
  EXPECT_EQ(download(get(home_->url() + "/start")), "elsewhere");
  ASSERT_EQ(home_->requests().size(), 1u);
  ASSERT_EQ(elsewhere_->requests().size(), 1u);
  const auto arrived = elsewhere_->requests().front();
  for (const char* secret : {"Authorization", "Cookie", "X-Amz-Security-Token"})
    EXPECT_EQ(arrived.headerCount(secret), 0) << secret;
  EXPECT_EQ(arrived.header("Range"), "bytes=0-3");
  EXPECT_EQ(arrived.header("Accept"), "*/*");
}

TEST_F(RedirectTest, LimitsAndRefusals) {
  {
    SCOPED_TRACE("five hops are followed, a sixth is too many");
    home_->script(
        {{{"match", {{"pathPrefix", "/loop"}}}, {"times", 5}, {"status", 302}, {"headers", {{"Location", "/loop"}}}},
         answer("/loop", "after five")});
    EXPECT_EQ(download(get(home_->url() + "/loop")), "after five");
    home_->script(
        {{{"match", {{"pathPrefix", "/loop"}}}, {"times", 6}, {"status", 302}, {"headers", {{"Location", "/loop"}}}}});
    EXPECT_EQ(failureOf(get(home_->url() + "/loop")), Code::tooManyRedirects);
  }
  {
    SCOPED_TRACE("the same TLS checks on every hop");
    home_->script(redirect("/start", 302, home_->tlsURL() + "/file"));
    EXPECT_EQ(failureOf(get(home_->url() + "/start")), Code::serverCertificateUntrusted);
  }
  {
    SCOPED_TRACE("only http and https");
    home_->script(redirect("/start", 302, "file:///etc/passwd"));
    EXPECT_EQ(failureOf(get(home_->url() + "/start")), Code::unsupportedURL);
    home_->script(redirect("/start", 302, "ftp://127.0.0.1/x"));
    EXPECT_EQ(failureOf(get(home_->url() + "/start")), Code::unsupportedURL);
  }
  {
    SCOPED_TRACE("a Location that is no URL");
    home_->script(redirect("/start", 302, "/with space"));
    EXPECT_EQ(failureOf(get(home_->url() + "/start")), Code::badServerResponse);
  }
}

TEST_F(RedirectTest, OtherRepliesAndMethodsAreNotFollowed) {
  home_->script({{{"match", {{"path", "/no-location"}}}, {"status", 302}, {"body", "stay"}},
                 redirect("/put", 307, "/elsewhere"),
                 redirect("/multiple", 300, "/elsewhere")});
  const auto noLocation = sendFollowingRedirects(transport_, get(home_->url() + "/no-location"), {});
  EXPECT_EQ(noLocation.status, 302);
  EXPECT_EQ(noLocation.body, "stay");
  HTTPRequest put = get(home_->url() + "/put");
  put.method = "PUT";
  EXPECT_EQ(sendFollowingRedirects(transport_, put, {}).status, 307);
  EXPECT_EQ(sendFollowingRedirects(transport_, get(home_->url() + "/multiple"), {}).status, 300);
  EXPECT_EQ(home_->requests().size(), 3u);
}

// No loopback peer here has a certificate the transport trusts, so the downgrade rule is shown
// with a transport that answers from a table.
TEST(RedirectRule, HTTPSIsNeverRedirectedToPlainHTTP) {
  struct Scripted final : HTTPTransport {
    std::vector<std::string> urls;
    HTTPResponse send(const HTTPRequest& request, std::stop_token, const HTTPBodyReceiver&,
                      const std::function<void(const HTTPResponse&)>& statusKnown) override {
      urls.push_back(request.url);
      HTTPResponse response{302, {{"Location", "http://cdn.example/file"}}, ""};
      if (request.url.starts_with("http:")) response = HTTPResponse{200, {}, "plain"};
      if (statusKnown) statusKnown(response);
      return response;
    }
  } transport;
  try {
    sendFollowingRedirects(transport, HTTPRequest{.url = "https://secure.example/file"}, {});
    ADD_FAILURE() << "followed to plain http";
  } catch (const TransportError& error) {
    EXPECT_EQ(error.code(), Code::unsupportedURL);
  }
  EXPECT_EQ(transport.urls, std::vector<std::string>{"https://secure.example/file"});
  EXPECT_EQ(sendFollowingRedirects(transport, HTTPRequest{.url = "http://plain.example/file"}, {}).body, "plain");
}

}  // namespace
}  // namespace zephalt
