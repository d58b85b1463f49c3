#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "Support/AWS/AWSPeer.h"
#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/AWSHTTP.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltAWS/Hashing.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Files.h"

namespace zephalt {
namespace {

using namespace std::chrono_literals;
using test::AWSPeer;

// Everything the request path wrote to its log, without the time stamps.
std::vector<std::string> logLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  if (!std::filesystem::exists(file)) return lines;
  const std::string text = readFileContents(file);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    lines.push_back(line.substr(line.find(' ') + 1));
    start = end + 1;
  }
  return lines;
}

class AWSHTTPTest : public test::PeerTestSuite<AWSPeer> {
 protected:
  static void SetUpTestSuite() { startPeer(/*tls=*/true).createBucket("archive"); }

  // A request path on the peer that records its pauses instead of waiting.
  AWSHTTP http(AWSCredentials credentials, AWSEndpoints endpoints) {
    return AWSHTTP(
        std::move(credentials), std::move(endpoints), CurlHTTPTransport::shared(), log_,
        AWSHTTP::Timing{[this](std::chrono::microseconds pause, const std::stop_token&) { pauses_.push_back(pause); },
                        currentDate});
  }
  AWSHTTP http() { return http(peer_->credentials(), peer_->endpoints()); }

  HTTPRequest request(std::string method, std::string key, std::optional<std::string> query = std::nullopt) {
    return HTTPRequest{.method = std::move(method), .url = peer_->endpoints().s3URL("archive", key, query).string()};
  }

  // A bucket listing, which succeeds unless a script step says otherwise.
  HTTPRequest listing() {
    return HTTPRequest{.url = peer_->endpoints().s3URL("archive", std::nullopt, "list-type=2&prefix=").string()};
  }

  std::vector<std::string> lines() { return logLines(folder_ / "activity.log"); }

  test::TemporaryFolder folder_;
  ActivityLog log_{folder_ / "activity.log"};
  std::vector<std::chrono::microseconds> pauses_;
};

TEST_F(AWSHTTPTest, ASuccessIsOneTryAndOneLine) {
  const HTTPResponse put = http().send(request("PUT", "a b/c.txt"), "s3", std::string_view("hello"));
  EXPECT_EQ(put.status, 200);
  HTTPRequest range = request("GET", "a b/c.txt");
  range.headers = {{"Range", "bytes=1-2"}};
  const HTTPResponse partial = http().send(range, "s3");
  EXPECT_EQ(partial.status, 206);
  EXPECT_EQ(partial.body, "el");
  EXPECT_EQ(http().send(request("DELETE", "a b/c.txt"), "s3").status, 204);

  EXPECT_EQ(lines(), (std::vector<std::string>{"aws s3 PUT 127.0.0.1/archive/a b/c.txt -> 200",
                                               "aws s3 GET 127.0.0.1/archive/a b/c.txt -> 206",
                                               "aws s3 DELETE 127.0.0.1/archive/a b/c.txt -> 204"}));
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(AWSHTTPTest, RetriesWhatIsTransientAndOnlyThat) {
  struct Case {
    std::string what;
    nlohmann::json steps;
    int tries;
    std::optional<std::string> thrownCode;  // none: the last try succeeded
  };
  const auto reply = [](int status, std::string code, int times = 1) {
    nlohmann::json step = {{"status", status}, {"times", times}};
    if (!code.empty()) step["code"] = code;
    return step;
  };
  const std::vector<Case> cases = {
      {"503 four times", {reply(503, "", 4)}, 4, "ServiceUnavailable"},
      {"503 then success", {reply(503, "")}, 2, std::nullopt},
      {"500 InternalError", {reply(500, "InternalError")}, 2, std::nullopt},
      {"400 SlowDown", {reply(400, "SlowDown")}, 2, std::nullopt},
      {"400 RequestTimeout", {reply(400, "RequestTimeout")}, 2, std::nullopt},
      {"500 with any code", {reply(500, "WeirdThing", 4)}, 4, "WeirdThing"},
      {"403 AccessDenied", {reply(403, "AccessDenied")}, 1, "AccessDenied"},
      {"404 without body", {reply(404, "")}, 1, "NotFound"},
      {"502 with an unlisted code", {reply(502, "BadGateway")}, 1, "BadGateway"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    peer_->clearScript();
    peer_->clearRequests();
    pauses_.clear();
    peer_->script(c.steps);
    std::optional<std::string> thrown;
    try {
      http().send(listing(), "s3");
    } catch (const AWSError& error) {
      thrown = error.code();
    }
    EXPECT_EQ(thrown, c.thrownCode);
    EXPECT_EQ(peer_->requests().size(), static_cast<size_t>(c.tries));
    const std::vector<std::chrono::microseconds> expected = {500ms, 1000ms, 2000ms};
    EXPECT_EQ(pauses_, std::vector(expected.begin(), expected.begin() + (c.tries - 1)));
  }
}

TEST_F(AWSHTTPTest, EveryTryIsSignedAfreshAtItsOwnTime) {
  // 0.6 s past a whole second, so the tries at +0, +0.5, +1.5 and +3.5 s fall in four seconds.
  Date now = std::chrono::floor<std::chrono::seconds>(currentDate()) + 600ms;
  AWSHTTP ticking(peer_->credentials(), peer_->endpoints(), CurlHTTPTransport::shared(), log_,
                  AWSHTTP::Timing{[&](std::chrono::microseconds pause, const std::stop_token&) { now += pause; },
                                  [&] { return now; }});
  peer_->script({{"status", 503}, {"times", 3}});
  ticking.send(request("PUT", "signed"), "s3", std::string_view("body"));

  const auto recorded = peer_->requests();
  ASSERT_EQ(recorded.size(), 4u);
  std::set<std::string> dates;
  std::set<std::string> signatures;
  for (const auto& r : recorded) {
    EXPECT_EQ(r.signature, "valid");
    EXPECT_EQ(r.headerCount("Authorization"), 1);
    dates.insert(r.header("x-amz-date").value_or(""));
    signatures.insert(r.header("Authorization").value_or(""));
  }
  EXPECT_EQ(dates.size(), 4u);  // 0.5 + 1 + 2 seconds apart
  EXPECT_EQ(signatures.size(), 4u);
}

TEST_F(AWSHTTPTest, SendsExactlyTheSignedHeadersAndTheBody) {
  HTTPRequest put = request("PUT", "exact");
  put.headers = {{"If-None-Match", "*"}, {"x-amz-storage-class", "DEEP_ARCHIVE"}};
  http().send(put, "s3", std::string_view("content"));
  http().send(listing(), "s3");
  http().send(request("PUT", "empty"), "s3", std::string_view(""));

  const auto recorded = peer_->requests();
  ASSERT_EQ(recorded.size(), 3u);
  std::vector<std::string> names;
  for (const auto& header : recorded[0].headers) names.push_back(header.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "If-None-Match", "x-amz-storage-class", "x-amz-date",
                                             "x-amz-content-sha256", "Authorization", "Content-Length"}));
  EXPECT_EQ(recorded[0].header("x-amz-content-sha256"), Hashing::sha256Hex(std::string_view("content")));
  EXPECT_EQ(recorded[0].body, "content");
  // Without a body: nothing sent, signed as empty. With an empty body: zero bytes, signed the same.
  EXPECT_EQ(recorded[1].header("Content-Length"), std::nullopt);
  EXPECT_EQ(recorded[1].header("x-amz-content-sha256"), std::string(Hashing::emptySHA256));
  EXPECT_EQ(recorded[2].header("Content-Length"), "0");
  EXPECT_EQ(recorded[2].header("x-amz-content-sha256"), std::string(Hashing::emptySHA256));
}

TEST_F(AWSHTTPTest, GlobalServicesAreSignedForUSEast1) {
  AWSEndpoints elsewhere = peer_->endpoints();
  elsewhere.region = "eu-west-2";
  const std::string form = "Action=GetCallerIdentity&Version=2011-06-15";
  HTTPRequest post{.method = "POST",
                   .url = elsewhere.iam.string(),
                   .headers = {{"Content-Type", "application/x-www-form-urlencoded"}}};
  EXPECT_THROW(http(peer_->credentials(), elsewhere).send(post, "iam", std::string_view(form)),
               AWSError);  // IAM has no such action
  http(peer_->credentials(), elsewhere).send(post, "sts", std::string_view(form));
  const auto recorded = peer_->requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_NE(recorded[0].header("Authorization")->find("/us-east-1/iam/aws4_request"), std::string::npos);
  EXPECT_NE(recorded[1].header("Authorization")->find("/eu-west-2/sts/aws4_request"), std::string::npos);
  EXPECT_EQ(recorded[1].header("x-amz-content-sha256"), std::nullopt);  // S3 only
}

TEST_F(AWSHTTPTest, NetworkFailures) {
  struct Case {
    std::string what;
    std::string url;
    nlohmann::json steps;
    TransportError::Code thrown;
    int tries;
  };
  const std::string object = request("GET", "x").url;
  const std::vector<Case> cases = {
      {"refused port", test::refusedURL() + "/archive/x", {}, TransportError::Code::cannotConnectToHost, 4},
      {"unresolvable host", test::unresolvableURL(), {}, TransportError::Code::cannotFindHost, 4},
      {"untrusted certificate",
       peer_->tlsURL() + "/archive/x",
       {},
       TransportError::Code::serverCertificateUntrusted,
       1},
      // libcurl sends a request again on a fresh connection when a kept-alive one turns out dead,
      // so one try may meet two resets: the script has more than enough.
      {"connection reset every time", object, nlohmann::json::parse(R"({"fault": "reset", "times": 50})"),
       TransportError::Code::networkConnectionLost, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder_ / "activity.log");
    pauses_.clear();
    peer_->clearScript();
    if (!c.steps.is_null()) peer_->script(c.steps);
    try {
      http().send(HTTPRequest{.url = c.url}, "s3");
      ADD_FAILURE() << "no failure";
    } catch (const TransportError& error) {
      EXPECT_EQ(error.code(), c.thrown);
    }
    const auto logged = lines();
    EXPECT_EQ(logged.size(), static_cast<size_t>(c.tries));
    const std::string ending = " -> network error " + std::to_string(static_cast<int>(c.thrown));
    for (const auto& line : logged) EXPECT_TRUE(line.ends_with(ending)) << line;
    EXPECT_EQ(pauses_.size(), static_cast<size_t>(c.tries - 1));
  }
}

TEST_F(AWSHTTPTest, TransientNetworkFailuresHealOnTheNextTry) {
  peer_->script(nlohmann::json::parse(R"([
    {"fault": "truncate", "status": 200, "body": "cut short", "afterBytes": 3},
    {"fault": "stall", "ms": 2000}
  ])"));
  HTTPRequest get = listing();
  get.idleTimeout = 300ms;
  EXPECT_EQ(http().send(get, "s3").status, 200);
  const std::string line = "aws s3 GET 127.0.0.1/archive?list-type=2&prefix= -> ";
  EXPECT_EQ(lines(),
            (std::vector<std::string>{line + "network error -1005", line + "network error -1001", line + "200"}));
  EXPECT_EQ(pauses_, (std::vector<std::chrono::microseconds>{500ms, 1000ms}));
}

TEST_F(AWSHTTPTest, AStopEndsAPauseAtOnce) {
  // The real stop-aware wait, which tells the test when it begins.
  std::promise<void> pausing;
  AWSHTTP real(peer_->credentials(), peer_->endpoints(), CurlHTTPTransport::shared(), log_,
               AWSHTTP::Timing{[&](std::chrono::microseconds pause, const std::stop_token& stop) {
                                 pausing.set_value();
                                 AWSHTTP::defaultPause()(pause, stop);
                               },
                               currentDate});
  peer_->script({{"status", 503}, {"times", 4}});
  std::stop_source stop;
  std::chrono::steady_clock::time_point stopped;
  auto stopper = std::async(std::launch::async, [&] {
    pausing.get_future().wait();
    stopped = std::chrono::steady_clock::now();
    stop.request_stop();
  });
  EXPECT_THROW(real.send(request("GET", "x"), "s3", std::nullopt, stop.get_token()), OperationCancelled);
  stopper.wait();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 250ms);  // not the rest of the 0.5 s pause
  EXPECT_EQ(peer_->requests().size(), 1u);
}

TEST_F(AWSHTTPTest, AStopEndsATransferAsCancelled) {
  peer_->script({{"fault", "stall"}, {"ms", 5000}});
  std::stop_source stop;
  auto stopper = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(150ms);
    stop.request_stop();
  });
  try {
    http().send(request("GET", "x"), "s3", std::nullopt, stop.get_token());
    ADD_FAILURE() << "not cancelled";
  } catch (const TransportError& error) {
    EXPECT_EQ(error.code(), TransportError::Code::cancelled);
  }
  EXPECT_EQ(lines(), (std::vector<std::string>{"aws s3 GET 127.0.0.1/archive/x -> network error -999"}));
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(AWSHTTPTest, LogLinesKeepFiveHundredCharactersOfTheMessage) {
  // 600 characters: "é" as one code point 150 times, then as e and a combining accent 150 times;
  // the first 500 characters are the first 850 bytes.
  std::string message;
  for (int i = 0; i < 150; ++i) message += "\xC3\xA9.";
  for (int i = 0; i < 150; ++i) message += "e\xCC\x81.";
  peer_->script({{"status", 400}, {"code", "InvalidArgument"}, {"message", message}});
  try {
    http().send(request("GET", "long"), "s3");
    ADD_FAILURE();
  } catch (const AWSError& error) {
    EXPECT_EQ(error.message(), message);
    EXPECT_EQ(error.what(), "InvalidArgument: " + message);
  }
  peer_->script({{"status", 404}});
  EXPECT_THROW(http().send(request("HEAD", "missing"), "s3"), AWSError);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0], "aws s3 GET 127.0.0.1/archive/long -> 400 InvalidArgument: " + message.substr(0, 850));
  EXPECT_EQ(lines()[1], "aws s3 HEAD 127.0.0.1/archive/missing -> 404 NotFound: ");
}

TEST_F(AWSHTTPTest, NoSecretReachesTheLogOrAnError) {
  const AWSCredentials temporary{
      .accessKeyID = "ASIASECRETTEST", .secretAccessKey = "very-secret-key", .sessionToken = "very-secret-token"};
  peer_->addCredentials(temporary);
  peer_->script({{{"status", 500}, {"code", "InternalError"}},
                 {{"fault", "reset"}},
                 {{"status", 403}, {"code", "AccessDenied"}}});
  std::string errorText;
  try {
    http(temporary, peer_->endpoints())
        .send(request("PUT", "x", "uploadId=abc&partNumber=1"), "s3", std::string_view("x"));
  } catch (const AWSError& error) {
    errorText = error.what();
  }
  const std::string logged = readFileContents(folder_ / "activity.log");
  const std::string signature = peer_->requests().back().header("Authorization").value();
  for (const std::string& secret : {std::string("very-secret"), std::string("Authorization"), std::string("Signature="),
                                    signature.substr(signature.size() - 64)}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    EXPECT_EQ(errorText.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(
      AWSHTTP::describe(
          HTTPRequest{.url = "https://h/k?X-Amz-Credential=AKIA%2F1&X-Amz-Signature=abc&x-amz-security-token=t&a=1"},
          "s3"),
      "aws s3 GET h/k?X-Amz-Credential=REDACTED&X-Amz-Signature=REDACTED&x-amz-security-token=REDACTED&a=1");
}

TEST_F(AWSHTTPTest, OtherTransportErrorsPassUnloggedAndUntried) {
  struct Failing : HTTPTransport {
    int calls = 0;
    HTTPResponse send(const HTTPRequest&, std::stop_token, const HTTPBodyReceiver&,
                      const std::function<void(const HTTPResponse&)>&) override {
      ++calls;
      throw std::bad_alloc();
    }
  } failing;
  AWSHTTP http(peer_->credentials(), peer_->endpoints(), failing, log_);
  EXPECT_THROW(http.send(request("GET", "x"), "s3"), std::bad_alloc);
  EXPECT_EQ(failing.calls, 1);
  EXPECT_TRUE(lines().empty());
}

TEST(AWSHTTPDescribe, LogLineForms) {
  struct Case {
    std::string method;
    std::string url;
    std::string service;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"PUT", "https://b.s3.us-east-1.amazonaws.com/a%20b/%C3%A4.zip", "s3",
       "aws s3 PUT b.s3.us-east-1.amazonaws.com/a b/ä.zip"},
      {"", "https://b.s3.us-east-1.amazonaws.com/k?partNumber=1&uploadId=a%2Fb", "s3",
       "aws s3 GET b.s3.us-east-1.amazonaws.com/k?partNumber=1&uploadId=a%2Fb"},
      {"POST", "https://sts.us-east-1.amazonaws.com/", "sts", "aws sts POST sts.us-east-1.amazonaws.com/"},
      {"POST", "https://budgets.amazonaws.com", "budgets", "aws budgets POST budgets.amazonaws.com/"},
      {"GET", "http://127.0.0.1:9000?list-type=2", "s3", "aws s3 GET 127.0.0.1/?list-type=2"},
      {"GET", "https://h/bad%ZZescape", "s3", "aws s3 ?"},
      {"GET", "", "iam", "aws iam ?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AWSHTTP::describe(HTTPRequest{.method = c.method, .url = c.url}, c.service), c.expected);
}

TEST(AWSHTTPRetryRule, StatusesCodesAndNetworkErrors) {
  EXPECT_TRUE(AWSHTTP::isRetryable(AWSError(500, "Anything", "")));
  EXPECT_TRUE(AWSHTTP::isRetryable(AWSError(503, "", "")));
  EXPECT_TRUE(AWSHTTP::isRetryable(AWSError(400, "RequestTimeout", "")));
  EXPECT_TRUE(AWSHTTP::isRetryable(AWSError(200, "InternalError", "")));
  EXPECT_FALSE(AWSHTTP::isRetryable(AWSError(502, "BadGateway", "")));
  EXPECT_FALSE(AWSHTTP::isRetryable(AWSError(400, "Throttling", "")));
  using Code = TransportError::Code;
  for (Code code : {Code::networkConnectionLost, Code::timedOut, Code::notConnectedToInternet,
                    Code::cannotConnectToHost, Code::dnsLookupFailed, Code::cannotFindHost})
    EXPECT_TRUE(AWSHTTP::isRetryable(TransportError(code, ""))) << static_cast<int>(code);
  for (Code code : {Code::cancelled, Code::serverCertificateUntrusted, Code::secureConnectionFailed, Code::badURL,
                    Code::badServerResponse, Code::unknown})
    EXPECT_FALSE(AWSHTTP::isRetryable(TransportError(code, ""))) << static_cast<int>(code);
}

}  // namespace
}  // namespace zephalt
