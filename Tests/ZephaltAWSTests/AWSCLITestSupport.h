#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/HTTPTransport.h"
#include "ZephaltAWS/ProcessRunner.h"

namespace zephalt::test {

/// Runs a program with a plain environment and fails the test unless it exits with 0.
std::string runChecked(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       ProcessEnvironment environment = {});

/// Throwaway OpenPGP keys made with gpg in a private home that lives as long as the object:
/// a trusted signer, an impostor, and a key that expired in 2020.
class TestSigningKeys {
 public:
  TestSigningKeys();
  ~TestSigningKeys();

  struct Key {
    std::string fingerprint;
    std::string armoredPublicKey;
  };
  const Key& trusted() const { return trusted_; }
  const Key& impostor() const { return impostor_; }
  const Key& expired() const { return expired_; }

  /// A detached binary signature of `file` by `key`, written to `signature`. The expired key signs
  /// at a time when it was still valid.
  void sign(const Key& key, const std::filesystem::path& file, const std::filesystem::path& signature) const;

 private:
  Key makeKey(const std::string& userID, const std::vector<std::string>& extraOptions);
  std::string gpg(const std::vector<std::string>& arguments) const;

  TemporaryFolder home_;
  Key trusted_;
  Key impostor_;
  Key expired_;
};

/// One entry of a test zip: its name as stored (unchecked: "../" allowed), content and mode.
struct ZipEntry {
  std::string name;
  std::string content;
  unsigned mode = 0644;
};

/// Writes a zip with python3's zipfile module, an implementation independent of ours.
void writeZip(const std::filesystem::path& zip, const std::vector<ZipEntry>& entries);

/// A stand-in for the AWS command-line tool: a shell script that records its arguments and the
/// exact environment it received in files named "seen-arguments-<first argument>" and
/// "seen-environment-<first argument>" in its HOME, and for "login" with the region
/// "fail-region" prints "boom" to standard error and exits with 255, with "slow-region" waits,
/// and with "browser-region" calls "$BROWSER" with a sign-in address. "configure" prints
/// `exportJSON`.
std::string fakeAWSProgram(const std::string& exportJSON);

/// A scripted `HTTPTransport`: replies from a table of URLs (404 for the rest), streaming bodies
/// in small chunks, and records the URLs asked for.
class FakeTransport final : public HTTPTransport {
 public:
  void serve(const std::string& url, int status, std::string body);
  void serveFile(const std::string& url, const std::filesystem::path& file);
  /// Answers `url` with `status` and a "Location" header of `location`.
  void redirect(const std::string& url, int status, const std::string& location);
  std::vector<std::string> requestedURLs() const;

  HTTPResponse send(const HTTPRequest& request, std::stop_token stop, const HTTPBodyReceiver& receiver,
                    const std::function<void(const HTTPResponse& head)>& statusKnown) override;

 private:
  mutable std::mutex mutex_;
  struct Reply {
    int status = 404;
    std::string body;
    std::vector<HTTPHeader> headers;
  };
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requested_;
};

/// A file's lines, in order.
std::vector<std::string> readLines(const std::filesystem::path& file);

}  // namespace zephalt::test
