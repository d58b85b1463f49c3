// The installer and the sign-in end to end: the real libcurl transport fetching a signed package
// from a loopback web server, the real gpgv and unzip, and the fake tool signing in.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "AWSCLITestSupport.h"
#include "ZephaltAWS/AWSCLI.h"
#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltCore/Files.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

/// python3's static file server on a free loopback port, serving one folder; 404 for the rest.
class LoopbackFileServer {
 public:
  explicit LoopbackFileServer(const fs::path& folder) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char* script =
        "import functools, http.server, sys\n"
        "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
        "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
        "print(server.server_address[1], flush=True)\n"
        "server.serve_forever()\n";
    std::string folderText = folder.string();
    std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-c"), const_cast<char*>(script),
                            folderText.data(), nullptr};
    char* envp[] = {nullptr};
    int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string line;
    char c = 0;
    while (error == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    if (error == 0 && line.empty()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (error != 0 || line.empty()) throw std::runtime_error("the loopback file server did not start");
    url_ = "http://127.0.0.1:" + line;
  }
  ~LoopbackFileServer() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  LoopbackFileServer(const LoopbackFileServer&) = delete;
  LoopbackFileServer& operator=(const LoopbackFileServer&) = delete;

  std::string url(const std::string& file) const { return url_ + "/" + file; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

constexpr const char* kEndToEndExport =
    R"({"Version":1,"AccessKeyId":"ASIAENDTOEND","SecretAccessKey":"end/to/end","SessionToken":"session",)"
    R"("Expiration":"2026-12-14T16:00:00.123Z"})";

class AWSCLIEndToEnd : public ::testing::Test {
 protected:
  AWSCLIEndToEnd() : server_(served_.path()) {
    test::writeZip(served_ / "awscli.zip", {{"aws/dist/aws", test::fakeAWSProgram(kEndToEndExport), 0755},
                                            {"aws/dist/lib/helper.so", std::string(200000, 'x')},
                                            {"aws/install", "#!/bin/sh\nexit 1\n", 0755}});
    keys_.sign(keys_.trusted(), served_ / "awscli.zip", served_ / "awscli.zip.sig");
    settings_.packageURL = server_.url("awscli.zip");
    settings_.signatureURL = server_.url("awscli.zip.sig");
    settings_.signingKey = keys_.trusted().armoredPublicKey;
    settings_.signingKeyFingerprint = keys_.trusted().fingerprint;
  }

  AWSCLI cli() { return AWSCLI(support_ / "Zephalt", runner_, transport_, settings_, {{"HOME", "/home/tester"}}); }

  test::TestSigningKeys keys_;
  test::TemporaryFolder served_;
  test::TemporaryFolder support_;
  LoopbackFileServer server_;
  AWSCLISettings settings_ = AWSCLISettings::builtIn();
  SystemProcessRunner runner_;
  CurlHTTPTransport transport_;
};

TEST_F(AWSCLIEndToEnd, InstallsTheSignedPackageAndSignsIn) {
  AWSCLI tool = cli();
  tool.install({});
  ASSERT_TRUE(tool.isInstalled());
  EXPECT_EQ(fs::file_size(support_ / "Zephalt" / "aws-cli" / "aws" / "dist" / "lib" / "helper.so"), 200000u);

  AWSCredentials credentials = tool.login("eu-west-1", {});
  EXPECT_EQ(credentials, (AWSCredentials{"ASIAENDTOEND", "end/to/end", "session",
                                         Date{std::chrono::sys_days{std::chrono::year{2026} / 12 / 14}} +
                                             std::chrono::hours{16} + std::chrono::milliseconds{123}}));
  const fs::path config = support_ / "Zephalt" / "cli-config";
  auto seen = test::readLines(config / "seen-environment-login");
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"AWS_CONFIG_FILE=" + (config / "config").string(),
                                            "AWS_SHARED_CREDENTIALS_FILE=" + (config / "credentials").string(),
                                            "BROWSER=" + (config / "open-browser").string(), "HOME=" + config.string(),
                                            "LANG=en_US.UTF-8", "PATH=/usr/bin:/bin:/usr/sbin:/sbin"}));
  tool.forgetLogin();
  EXPECT_FALSE(fs::exists(config));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(support_ / "Zephalt")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"aws-cli"});
}

TEST_F(AWSCLIEndToEnd, RefusesAMissingOrTamperedPackage) {
  settings_.signatureURL = server_.url("missing.sig");
  try {
    cli().install({});
    ADD_FAILURE() << "installed without a signature";
  } catch (const AWSCLIError& error) {
    EXPECT_EQ(error, AWSCLIError::commandFailed(404, "download failed"));
  }
  settings_.signatureURL = server_.url("awscli.zip.sig");
  std::string bytes = readFileContents(served_ / "awscli.zip");
  bytes[100] ^= 0x20;
  writeFileAtomically(served_ / "awscli.zip", bytes);
  try {
    cli().install({});
    ADD_FAILURE() << "installed a tampered package";
  } catch (const AWSCLIError& error) {
    EXPECT_EQ(error.kind(), AWSCLIError::Kind::untrustedPackage);
  }
  EXPECT_FALSE(cli().isInstalled());
  EXPECT_TRUE(fs::is_empty(support_ / "Zephalt"));
}

}  // namespace
}  // namespace zephalt
