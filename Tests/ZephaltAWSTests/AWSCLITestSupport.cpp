#include "AWSCLITestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ZephaltCore/Files.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt::test {

namespace fs = std::filesystem;

std::string runChecked(const fs::path& program, const std::vector<std::string>& arguments,
                       ProcessEnvironment environment) {
  environment.emplace("PATH", "/usr/bin:/bin");
  zephalt::ProcessResult result = SystemProcessRunner().run(program, arguments, environment, {});
  EXPECT_EQ(result.status, 0) << program << " failed: " << result.standardError;
  return result.standardOutput;
}

TestSigningKeys::TestSigningKeys() {
  fs::create_directory(home_ / "gnupg");
  fs::permissions(home_ / "gnupg", fs::perms::owner_all, fs::perm_options::replace);
  trusted_ = makeKey("Zephalt Test Signer <signer@example.test>", {});
  impostor_ = makeKey("Zephalt Test Impostor <impostor@example.test>", {});
  // Made and valid for one day in 2020, so it has long expired.
  expired_ = makeKey("Zephalt Test Expired <expired@example.test>", {"--faked-system-time", "20200101T000000!"});
}

TestSigningKeys::~TestSigningKeys() {
  ProcessEnvironment environment{{"GNUPGHOME", (home_ / "gnupg").string()}, {"PATH", "/usr/bin:/bin"}};
  SystemProcessRunner().run("/usr/bin/gpgconf", {"--kill", "gpg-agent"}, environment, {});
}

std::string TestSigningKeys::gpg(const std::vector<std::string>& arguments) const {
  std::vector<std::string> all{"--batch", "--no-tty", "--pinentry-mode", "loopback", "--passphrase", ""};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runChecked("/usr/bin/gpg", all, {{"GNUPGHOME", (home_ / "gnupg").string()}, {"HOME", home_.path().string()}});
}

TestSigningKeys::Key TestSigningKeys::makeKey(const std::string& userID, const std::vector<std::string>& extraOptions) {
  std::vector<std::string> arguments = extraOptions;
  bool expires = !extraOptions.empty();
  for (const std::string& word : {std::string("--quick-gen-key"), userID, std::string("ed25519"), std::string("sign"),
                                  std::string(expires ? "1d" : "never")})
    arguments.push_back(word);
  gpg(arguments);
  Key key;
  std::istringstream listing(gpg({"--with-colons", "--list-keys", userID}));
  for (std::string line; std::getline(listing, line);)
    if (line.starts_with("fpr:") && key.fingerprint.empty()) key.fingerprint = line.substr(12, 40);
  key.armoredPublicKey = gpg({"--armor", "--export", key.fingerprint});
  return key;
}

void TestSigningKeys::sign(const Key& key, const fs::path& file, const fs::path& signature) const {
  std::vector<std::string> arguments;
  if (&key == &expired_) arguments = {"--faked-system-time", "20200101T010000!"};
  for (const std::string& word :
       {std::string("--yes"), std::string("--local-user"), key.fingerprint + "!", std::string("--output"),
        signature.string(), std::string("--detach-sign"), file.string()})
    arguments.push_back(word);
  gpg(arguments);
}

void writeZip(const fs::path& zip, const std::vector<ZipEntry>& entries) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : entries)
    list.push_back({{"name", entry.name}, {"content", entry.content}, {"mode", entry.mode}});
  // The entries go through a file: an argument may hold at most 128 KiB.
  const fs::path listFile = zip.string() + ".entries.json";
  writeFileAtomically(listFile, list.dump());
  const char* script = R"(
import json, sys, zipfile
with open(sys.argv[2], encoding='utf-8') as listing, zipfile.ZipFile(sys.argv[1], 'w') as archive:
    for entry in json.load(listing):
        info = zipfile.ZipInfo(entry['name'], date_time=(2024, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.external_attr = (0o100000 | entry['mode']) << 16
        archive.writestr(info, entry['content'].encode('utf-8'))
)";
  runChecked("/usr/bin/python3", {"-c", script, zip.string(), listFile.string()});
  fs::remove(listFile);
}

std::string fakeAWSProgram(const std::string& exportJSON) {
  return R"(#!/bin/sh
# Stand-in for the AWS command-line tool.
tr '\000' '\n' < /proc/$$/environ > "$HOME/seen-environment-$1"
printf '%s\n' "$@" > "$HOME/seen-arguments-$1"
case "$1" in
  login)
    case "$3" in
      fail-region) printf 'boom\n' >&2; exit 255 ;;
      slow-region) exec sleep 30 ;;
      browser-region) "$BROWSER" 'https://signin.example.test/?client=zephalt' ;;
    esac ;;
  configure) printf '%s\n' ')" +
         exportJSON + R"(' ;;
esac
)";
}

void FakeTransport::serve(const std::string& url, int status, std::string body) {
  std::lock_guard lock(mutex_);
  replies_[url] = {status, std::move(body), {}};
}

void FakeTransport::redirect(const std::string& url, int status, const std::string& location) {
  std::lock_guard lock(mutex_);
  replies_[url] = {status, "moved", {{"Location", location}}};
}

void FakeTransport::serveFile(const std::string& url, const fs::path& file) { serve(url, 200, readFileContents(file)); }

std::vector<std::string> FakeTransport::requestedURLs() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

HTTPResponse FakeTransport::send(const HTTPRequest& request, std::stop_token stop, const HTTPBodyReceiver& receiver,
                                 const std::function<void(const HTTPResponse& head)>& statusKnown) {
  if (stop.stop_requested()) throw TransportError(TransportError::Code::cancelled, "cancelled");
  Reply reply{404, "<Error>not found</Error>", {}};
  {
    std::lock_guard lock(mutex_);
    requested_.push_back(request.url);
    if (auto found = replies_.find(request.url); found != replies_.end()) reply = found->second;
  }
  HTTPResponse response;
  response.status = reply.status;
  response.headers = reply.headers;
  if (statusKnown) statusKnown(response);
  if (!receiver) {
    response.body = reply.body;
    return response;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.body.data());
  for (std::size_t offset = 0; offset < reply.body.size(); offset += 1000)
    receiver({bytes + offset, std::min<std::size_t>(1000, reply.body.size() - offset)});
  return response;
}

std::vector<std::string> readLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace zephalt::test
