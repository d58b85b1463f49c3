#include "Support/AWS/TestPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltCore/Encoding.h"

extern char** environ;

namespace zephalt::test {

namespace {

constexpr auto startTimeout = std::chrono::seconds(30);

std::string readAnnouncement(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + startTimeout;
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
      throw std::runtime_error("test peer did not start in time");
    char buffer[512];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0) throw std::runtime_error("test peer exited before it listened");
    line.append(buffer, static_cast<size_t>(count));
  }
  return line.substr(0, line.find('\n'));
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& field : headers)
    if (equalsIgnoringCase(field.name, name)) return field.value;
  return std::nullopt;
}

int RecordedRequest::headerCount(std::string_view name) const {
  return static_cast<int>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& f) { return equalsIgnoringCase(f.name, name); }));
}

TestPeer::TestPeer(const std::string& program, bool tls, const std::vector<std::string>& arguments) {
  const std::string script = (std::filesystem::path(ZEPHALT_SOURCE_DIR) / "Tests" / "peers" / program).string();
  std::vector<std::string> words{"node", script};
  if (tls) words.push_back("--tls");
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int toPeer[2];
  int fromPeer[2];
  if (::pipe2(toPeer, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(fromPeer, O_CLOEXEC) != 0) {
    ::close(toPeer[0]);
    ::close(toPeer[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toPeer[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromPeer[1], STDOUT_FILENO);
  const int spawned = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(toPeer[0]);
  ::close(fromPeer[1]);
  input_ = toPeer[1];
  if (spawned != 0) {
    ::close(fromPeer[0]);
    ::close(input_);
    throw std::runtime_error("cannot start node for " + program);
  }
  try {
    info_ = nlohmann::json::parse(readAnnouncement(fromPeer[0]));
  } catch (...) {
    ::close(fromPeer[0]);
    stop();
    throw;
  }
  ::close(fromPeer[0]);
}

TestPeer::~TestPeer() { stop(); }

void TestPeer::stop() {
  if (pid_ <= 0) return;
  // Closing its standard input tells the peer to clean up and exit; a signal makes sure.
  ::close(input_);
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string TestPeer::url() const { return "http://127.0.0.1:" + std::to_string(info_.at("port").get<int>()); }

std::string TestPeer::tlsURL() const { return "https://127.0.0.1:" + std::to_string(info_.at("tlsPort").get<int>()); }

nlohmann::json TestPeer::admin(const std::string& method, const std::string& name,
                               const std::optional<nlohmann::json>& body) {
  HTTPRequest request;
  request.method = method;
  request.url = url() + "/__peer/" + name;
  std::string text;
  if (body) {
    text = body->dump();
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = asBytes(text);
  }
  const HTTPResponse response = CurlHTTPTransport::shared().send(request, {});
  if (response.status != 200) throw std::runtime_error("peer refused " + name + ": " + response.body);
  return nlohmann::json::parse(response.body);
}

void TestPeer::script(const nlohmann::json& steps) { admin("POST", "script", steps); }

void TestPeer::clearScript() { admin("DELETE", "script"); }

nlohmann::json TestPeer::remainingScript() { return admin("GET", "script"); }

std::vector<RecordedRequest> TestPeer::requests() {
  std::vector<RecordedRequest> result;
  for (const auto& item : admin("GET", "requests")) {
    RecordedRequest request;
    request.method = item.at("method");
    request.url = item.at("url");
    for (const auto& pair : item.at("headers")) request.headers.push_back({pair.at(0), pair.at(1)});
    request.bodyLength = item.at("bodyLength");
    request.bodySHA256 = item.at("bodySHA256");
    if (item.contains("body")) request.body = item.at("body").get<std::string>();
    request.status = item.value("status", 0);
    request.signature = item.value("signature", "");
    request.connection = item.value("connection", 0);
    result.push_back(std::move(request));
  }
  return result;
}

void TestPeer::clearRequests() { admin("DELETE", "requests"); }

std::string refusedURL() {
  // Bind a free port and let it go again: nothing listens there afterwards.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("no free port");
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

std::string unresolvableURL() { return "http://" + std::string(70, 'x') + ".invalid/"; }

}  // namespace zephalt::test
