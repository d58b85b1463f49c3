#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltAWS/HTTPTransport.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt::test {

/// One request as a peer received it: the header fields exactly as they came off the wire (names
/// in their sent spelling, in order) and a digest of the body.
struct RecordedRequest {
  std::string method;
  /// The request target as sent: path and query, still percent-encoded.
  std::string url;
  std::vector<HTTPHeader> headers;
  std::int64_t bodyLength = 0;
  std::string bodySHA256;
  /// The body as text, for bodies of at most 64 KiB.
  std::optional<std::string> body;
  /// The status the peer answered with (0: the connection was reset instead).
  int status = 0;
  /// The AWS peer's verdict on the signature: "valid", "missing" or why it failed (empty for
  /// other peers).
  std::string signature;
  /// The client's port of the connection it came on: equal for requests on one connection.
  int connection = 0;

  /// The value of the first header with this name (case-insensitive), if any.
  std::optional<std::string> header(std::string_view name) const;
  /// How many header fields have this name (case-insensitive).
  int headerCount(std::string_view name) const;
};

/// A test peer from Tests/peers: a Node program started on free loopback ports, stopped (and
/// its state deleted) when the object goes away. Its admin calls script replies and faults and
/// read back what it received; see Tests/peers/README.md. Not thread-safe.
class TestPeer {
 public:
  /// Starts `node Tests/peers/<program> <arguments...>` and waits until it listens. With
  /// `tls`, the peer also serves the same on a TLS port with a self-signed certificate that no
  /// client trusts. Throws std::runtime_error when the peer does not start.
  explicit TestPeer(const std::string& program, bool tls = false, const std::vector<std::string>& arguments = {});
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  /// "http://127.0.0.1:<port>", without a trailing slash.
  std::string url() const;
  /// "https://127.0.0.1:<port>" of the TLS listener (started with `tls` only).
  std::string tlsURL() const;
  /// Everything the peer announced when it started (its ports).
  const nlohmann::json& info() const { return info_; }

  /// Appends scripted steps (one object or an array; see the README).
  void script(const nlohmann::json& steps);
  /// Drops every step not yet used.
  void clearScript();
  /// The steps not yet used up.
  nlohmann::json remainingScript();
  /// Every request received since the start or the last `clearRequests`, in arrival order.
  std::vector<RecordedRequest> requests();
  void clearRequests();

  /// Sends an admin call `method /__peer/<name>` with an optional JSON body and returns the JSON
  /// reply. Throws std::runtime_error when the peer refuses it.
  nlohmann::json admin(const std::string& method, const std::string& name,
                       const std::optional<nlohmann::json>& body = std::nullopt);

 private:
  void stop();

  pid_t pid_ = -1;
  int input_ = -1;
  nlohmann::json info_;
};

/// A loopback URL on which nothing listens, so connecting is refused.
std::string refusedURL();

/// A URL whose host name cannot resolve. The name is refused by the resolver itself (a label
/// longer than DNS allows), so no query ever leaves the machine.
std::string unresolvableURL();

/// A fixture whose tests share one peer of type `Peer`, started by the suite's own
/// `SetUpTestSuite` through `startPeer` and stopped after the suite. Every test begins with an
/// empty script and no recorded requests.
template <typename Peer>
class PeerTestSuite : public testing::Test {
 public:
  static void TearDownTestSuite() { peer_.reset(); }

 protected:
  template <typename... Arguments>
  static Peer& startPeer(Arguments&&... arguments) {
    peer_ = std::make_unique<Peer>(std::forward<Arguments>(arguments)...);
    return *peer_;
  }

  void SetUp() override {
    peer_->clearScript();
    peer_->clearRequests();
  }

  static inline std::unique_ptr<Peer> peer_;
};

}  // namespace zephalt::test
