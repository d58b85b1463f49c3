#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "Support/AWS/TestPeer.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltCore/Encoding.h"

namespace zephalt {
namespace {

using namespace std::chrono_literals;
using test::TestPeer;
using Code = TransportError::Code;

class CurlHTTPTransportTest : public test::PeerTestSuite<TestPeer> {
 protected:
  static void SetUpTestSuite() { startPeer("wire-peer.js", /*tls=*/true); }

  HTTPRequest request(std::string method, std::string path = "/object") {
    HTTPRequest request;
    request.method = std::move(method);
    request.url = peer_->url() + path;
    return request;
  }

  Code failureOf(const HTTPRequest& request) {
    try {
      transport_.send(request, {});
    } catch (const TransportError& error) {
      return error.code();
    }
    ADD_FAILURE() << "no transport error for " << request.url;
    return Code::unknown;
  }

  test::RecordedRequest onlyRecorded() {
    auto recorded = peer_->requests();
    EXPECT_EQ(recorded.size(), 1u);
    return recorded.empty() ? test::RecordedRequest{} : recorded.front();
  }

  CurlHTTPTransport transport_;
};

TEST_F(CurlHTTPTransportTest, SendsExactlyTheCallersHeaders) {
  HTTPRequest get = request("GET");
  get.headers = {{"X-Amz-Date", "20240101T000000Z"}, {"Empty-Value", ""}, {"Range", "bytes=0-0"}};
  transport_.send(get, {});

  const auto recorded = onlyRecorded();
  std::vector<std::string> names;
  for (const auto& header : recorded.headers) names.push_back(header.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "X-Amz-Date", "Empty-Value", "Range"}));
  EXPECT_EQ(recorded.header("Empty-Value"), "");
  EXPECT_EQ(recorded.header("Host"), peer_->url().substr(std::string("http://").size()));
}

TEST_F(CurlHTTPTransportTest, BodiesGoOutWithTheirLengthAndNothingElse) {
  const std::string large(3 * 1024 * 1024 + 7, 'b');  // above the size where curl would ask to continue
  const std::string empty;
  struct Case {
    std::string method;
    const std::string* body;
    std::optional<std::string> contentLength;
  };
  const std::vector<Case> cases = {
      {"PUT", &large, std::to_string(large.size())},
      {"POST", &large, std::to_string(large.size())},
      {"POST", nullptr, "0"},  // HTTP asks a client to say 0 for a POST without content
      {"PUT", nullptr, "0"},
      {"DELETE", &empty, "0"},
      {"DELETE", nullptr, std::nullopt},
      {"GET", nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + (c.body ? " with a body of " + std::to_string(c.body->size()) : " without body"));
    peer_->clearRequests();
    HTTPRequest sent = request(c.method);
    if (c.body) sent.body = asBytes(*c.body);
    const HTTPResponse response = transport_.send(sent, {});

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, c.body ? *c.body : "");  // the peer echoes what it received
    const auto recorded = onlyRecorded();
    EXPECT_EQ(recorded.method, c.method);
    EXPECT_EQ(recorded.header("Content-Length"), c.contentLength);
    for (const char* absent :
         {"Content-Type", "Expect", "Transfer-Encoding", "Accept", "Accept-Encoding", "User-Agent"})
      EXPECT_EQ(recorded.header(absent), std::nullopt) << absent;
  }
}

TEST_F(CurlHTTPTransportTest, HeadHasNoBodyAndGivesTheReplyHeaders) {
  peer_->script({{"status", 200}, {"headers", {{"x-amz-storage-class", "DEEP_ARCHIVE"}}}, {"bodyBytes", 12}});
  const HTTPResponse response = transport_.send(request("HEAD"), {});
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.header("X-Amz-Storage-Class"), "DEEP_ARCHIVE");
  EXPECT_EQ(response.header("content-length"), "12");
  EXPECT_EQ(response.body, "");

  HTTPRequest withBody = request("HEAD");
  withBody.body = asBytes("x");
  EXPECT_THROW(transport_.send(withBody, {}), std::invalid_argument);
}

TEST_F(CurlHTTPTransportTest, SendsTheURLUntouched) {
  const std::string target = "/bucket/a/../b/./%2F%20c?x=a+b&uploadId=%7E1&flag";
  transport_.send(request("GET", target), {});
  EXPECT_EQ(onlyRecorded().url, target);
}

TEST_F(CurlHTTPTransportTest, ErrorStatusesAndRedirectsAreReplies) {
  peer_->script({{{"status", 503}, {"body", "<Error><Code>SlowDown</Code></Error>"}},
                 {{"status", 302}, {"headers", {{"Location", peer_->url() + "/elsewhere"}}}}});
  const HTTPResponse busy = transport_.send(request("GET"), {});
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.body, "<Error><Code>SlowDown</Code></Error>");

  const HTTPResponse moved = transport_.send(request("GET"), {});
  EXPECT_EQ(moved.status, 302);
  EXPECT_EQ(peer_->requests().size(), 2u);  // the redirect was not followed
}

TEST_F(CurlHTTPTransportTest, StreamsTheBodyToAReceiverAfterTheStatus) {
  peer_->script({{"status", 206}, {"bodyBytes", 200000}, {"headers", {{"Content-Range", "bytes 0-199999/300000"}}}});
  std::vector<std::string> events;
  std::size_t received = 0;
  const HTTPResponse response = transport_.send(
      request("GET"), {},
      [&](std::span<const std::uint8_t> chunk) {
        if (events.empty() || events.back() != "chunk") events.push_back("chunk");
        received += chunk.size();
      },
      [&](const HTTPResponse& head) {
        events.push_back("head " + std::to_string(head.status) + " " + head.header("content-range").value_or("?"));
      });
  EXPECT_EQ(events, (std::vector<std::string>{"head 206 bytes 0-199999/300000", "chunk"}));
  EXPECT_EQ(received, 200000u);
  EXPECT_EQ(response.status, 206);
  EXPECT_TRUE(response.body.empty());
}

struct StopWriting : std::runtime_error {
  StopWriting() : std::runtime_error("disk full") {}
};

TEST_F(CurlHTTPTransportTest, AnExceptionFromTheReceiverReachesTheCaller) {
  peer_->script({{"status", 200}, {"bodyBytes", 100000}});
  EXPECT_THROW(transport_.send(request("GET"), {}, [](auto) { throw StopWriting(); }), StopWriting);
  peer_->script({{"status", 404}});
  EXPECT_THROW(transport_.send(
                   request("GET"), {}, [](auto) {}, [](const HTTPResponse&) { throw StopWriting(); }),
               StopWriting);
}

TEST_F(CurlHTTPTransportTest, FailuresBelowHTTPHaveTheirCodes) {
  peer_->script(
      {{{"fault", "reset"}}, {{"fault", "truncate"}, {"status", 200}, {"bodyBytes", 5000}, {"afterBytes", 100}}});
  EXPECT_EQ(failureOf(request("PUT")), Code::networkConnectionLost);
  EXPECT_EQ(failureOf(request("GET")), Code::networkConnectionLost);

  HTTPRequest refused;
  refused.url = test::refusedURL() + "/x";
  EXPECT_EQ(failureOf(refused), Code::cannotConnectToHost);

  HTTPRequest unresolvable;
  unresolvable.url = test::unresolvableURL();
  EXPECT_EQ(failureOf(unresolvable), Code::cannotFindHost);

  HTTPRequest untrusted;
  untrusted.url = peer_->tlsURL() + "/x";
  EXPECT_EQ(failureOf(untrusted), Code::serverCertificateUntrusted);

  HTTPRequest malformed;
  malformed.url = "http://[::1/x";
  EXPECT_EQ(failureOf(malformed), Code::badURL);

  HTTPRequest otherScheme;
  otherScheme.url = "file:///etc/hostname";
  EXPECT_EQ(failureOf(otherScheme), Code::unsupportedURL);
}

TEST_F(CurlHTTPTransportTest, TheTimeOutIsForIdlenessNotForTheWholeTransfer) {
  // Ten pieces 100 ms apart take a second, well past the 400 ms time-out, but bytes keep moving.
  peer_->script({{"status", 200}, {"bodyBytes", 10}, {"fault", "drip"}, {"chunkBytes", 1}, {"ms", 100}});
  HTTPRequest slow = request("GET");
  slow.idleTimeout = 400ms;
  EXPECT_EQ(transport_.send(slow, {}).body.size(), 10u);

  peer_->script({{"status", 200}, {"bodyBytes", 10}, {"fault", "stall"}, {"afterBytes", 2}, {"ms", 3000}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(slow), Code::timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(CurlHTTPTransportTest, AStopEndsATransferInFlight) {
  peer_->script({{"status", 200}, {"fault", "stall"}, {"ms", 5000}});
  std::stop_source stop;
  auto stopper = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(200ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    transport_.send(request("GET"), stop.get_token());
    ADD_FAILURE() << "the stalled transfer did not end";
  } catch (const TransportError& error) {
    EXPECT_EQ(error.code(), Code::cancelled);
    EXPECT_EQ(error.numericCode(), -999);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(CurlHTTPTransportTest, AStoppedTokenSendsNothing) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(transport_.send(request("GET"), stop.get_token()), TransportError);
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(CurlHTTPTransportTest, RefusesHeadersThatWouldSplitTheRequest) {
  HTTPRequest injected = request("GET");
  injected.headers = {{"X-Note", "a\r\nX-Other: b"}};
  EXPECT_THROW(transport_.send(injected, {}), std::invalid_argument);
  HTTPRequest badMethod = request("GET /x HTTP/1.1\r\n");
  EXPECT_THROW(transport_.send(badMethod, {}), std::invalid_argument);
  EXPECT_TRUE(peer_->requests().empty());
}

TEST_F(CurlHTTPTransportTest, KeepsConnectionsForLaterRequests) {
  transport_.send(request("GET"), {});
  transport_.send(request("PUT"), {});
  const auto recorded = peer_->requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].connection, recorded[1].connection);
}

TEST_F(CurlHTTPTransportTest, ServesManyThreadsAtOnce) {
  std::vector<std::future<std::string>> replies;
  for (int i = 0; i < 8; ++i) {
    replies.push_back(std::async(std::launch::async, [this, i] {
      std::string last;
      for (int j = 0; j < 5; ++j) {
        const std::string body = "thread " + std::to_string(i) + " request " + std::to_string(j);
        HTTPRequest put = request("PUT");
        put.body = asBytes(body);
        last = transport_.send(put, {}).body;
        if (last != body) return last;
      }
      return last;
    }));
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(replies[i].get(), "thread " + std::to_string(i) + " request 4");
}

}  // namespace
}  // namespace zephalt
