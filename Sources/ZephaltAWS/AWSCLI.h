#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltAWS/AWSCLIError.h"
#include "ZephaltAWS/AWSCLISettings.h"
#include "ZephaltAWS/AWSCredentials.h"
#include "ZephaltAWS/HTTPTransport.h"
#include "ZephaltAWS/ProcessRunner.h"

namespace zephalt {

/// AWS's own command-line tool (AWS CLI version 2), which the application installs privately and
/// drives for the browser sign-in to the user's AWS account.
///
/// Files under `supportDirectory`:
/// - "AWSCLIV2.zip", "AWSCLIV2.zip.sig", "AWSCLIV2.keyring": the downloaded package, its detached
///   signature and the signing key in gpgv's form; present only while `install` runs.
/// - "aws-cli": the unpacked package, replaced on every installation; the tool runs in place.
/// - "cli-config" (mode 0700): the tool's private home with its "config" and "credentials" files
///   and the browser opener of the sign-in; `forgetLogin` deletes it.
///
/// A small value over borrowed services: the runner and transport must outlive it. Every operation
/// may run on any thread; two operations on the same support folder must not overlap.
class AWSCLI {
 public:
  /// `session`: the variables of the user's desktop session that a browser launch needs (see
  /// `environment`) and "HOME", the user's real home folder; `currentSession()` by default.
  AWSCLI(std::filesystem::path supportDirectory, ProcessRunner& runner, HTTPTransport& transport,
         AWSCLISettings settings = AWSCLISettings::builtIn(), ProcessEnvironment session = currentSession());

  const std::filesystem::path& supportDirectory() const { return supportDirectory_; }

  /// The tool's program: `supportDirectory`/"aws-cli"/"aws"/"dist"/"aws".
  std::filesystem::path executable() const;

  /// Whether `executable()` is an executable file.
  bool isInstalled() const;

  /// Downloads the package and its signature (size-capped, redirects followed as
  /// `sendFollowingRedirects` does), checks the signature with gpgv
  /// against the signing key of the settings, and only then unpacks the package into "aws-cli"
  /// without running its install script. Throws `AWSCLIError`: `commandFailed(status, "download
  /// failed")` for a reply other than 200, `commandFailed(200, "download too large")` past the
  /// cap, `untrustedPackage(gpgv's report)` unless the signature is good and made by the pinned
  /// key, `commandFailed(exit status, unzip's error output)` when unpacking fails (then no
  /// "aws-cli" is left). Transport errors, `ProcessLaunchError` and file errors pass unchanged;
  /// `OperationCancelled` or a cancelled transfer when `stop` is stopped. The transient files are
  /// removed in every case.
  void install(std::stop_token stop) const;

  /// The browser sign-in: creates "cli-config" (0700; an existing one is kept), runs the tool's
  /// "login" "--region" `region`, then "configure" "export-credentials" "--format" "process", and
  /// returns the exported credentials. Waits as long as the user takes in the browser; a stop
  /// terminates the tool and throws `OperationCancelled`. Throws `AWSCLIError::notInstalled`
  /// without the tool, `commandFailed(exit status, trimmed error output)` for a failed run,
  /// `badCredentials` for an unreadable export.
  AWSCredentials login(const std::string& region, std::stop_token stop) const;

  /// Deletes "cli-config" with the tool's sign-in in it; nothing to do when it does not exist.
  /// Throws std::filesystem::filesystem_error when it cannot be removed.
  void forgetLogin() const;

  /// The complete environment of every tool run, nothing else passed on: "HOME" (the private
  /// "cli-config"), "AWS_CONFIG_FILE", "AWS_SHARED_CREDENTIALS_FILE", "PATH"
  /// ("/usr/bin:/bin:/usr/sbin:/sbin") and "LANG" ("en_US.UTF-8"); for the browser launch of the
  /// sign-in "BROWSER" (the opener in "cli-config", which starts the settings' browser opener
  /// with the user's real home, so the browser uses the user's own profile), and "DISPLAY",
  /// "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS" and
  /// "XDG_CURRENT_DESKTOP" when the session has them.
  ProcessEnvironment environment() const;

  /// Reads the tool's credential export: a JSON object with the texts "AccessKeyId" and
  /// "SecretAccessKey" and, optionally, "SessionToken" and "Expiration" (an ISO 8601 internet
  /// date-time with or without fractional seconds); other keys are ignored. An "Expiration" that
  /// does not parse is left out. Throws `AWSCLIError::badCredentials` for anything else.
  static AWSCredentials parseCredentials(std::string_view data);

  /// "HOME" and the browser-launch variables listed under `environment` from this process's
  /// environment; "HOME" from the user database when the environment lacks it.
  static ProcessEnvironment currentSession();

 private:
  std::filesystem::path path(std::string_view name) const { return supportDirectory_ / name; }
  std::filesystem::path configFolder() const { return path("cli-config"); }
  void download(const std::string& url, const std::filesystem::path& target, std::uint64_t maximumBytes,
                std::stop_token stop) const;
  void verifySignature(const std::filesystem::path& package, const std::filesystem::path& signature,
                       std::stop_token stop) const;
  void unpack(const std::filesystem::path& package, std::stop_token stop) const;
  void prepareConfigFolder() const;
  std::string aws(const std::vector<std::string>& arguments, std::stop_token stop) const;

  std::filesystem::path supportDirectory_;
  ProcessRunner& runner_;
  HTTPTransport& transport_;
  AWSCLISettings settings_;
  ProcessEnvironment session_;
};

}  // namespace zephalt
