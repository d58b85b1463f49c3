#include "ZephaltAWS/AWSCLI.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "ZephaltAWS/PackageSignature.h"
#include "ZephaltAWS/ProcessText.h"
#include "ZephaltCore/Files.h"

namespace zephalt {

namespace {

namespace fs = std::filesystem;

const fs::path kGpgv = "/usr/bin/gpgv";
const fs::path kUnzip = "/usr/bin/unzip";
/// A detached signature is a few hundred bytes; anything near this is not one.
constexpr std::uint64_t kMaximumSignatureBytes = 64 * 1024;

/// Removes the installer's transient files now and again when it goes away, whatever happened.
class TransientFiles {
 public:
  explicit TransientFiles(std::vector<fs::path> paths) : paths_(std::move(paths)) { removeAll(); }
  ~TransientFiles() { removeAll(); }
  TransientFiles(const TransientFiles&) = delete;
  TransientFiles& operator=(const TransientFiles&) = delete;

 private:
  void removeAll() const {
    std::error_code ignored;
    for (const auto& path : paths_) fs::remove(path, ignored);
  }
  std::vector<fs::path> paths_;
};

/// Writes a streamed download into a file, refusing more than a given number of bytes.
class CappedFileWriter {
 public:
  CappedFileWriter(fs::path target, std::uint64_t maximumBytes)
      : target_(std::move(target)), maximumBytes_(maximumBytes) {}

  void open() {
    out_.open(target_, std::ios::binary | std::ios::trunc);
    if (!out_) fail();
  }
  void write(std::span<const std::uint8_t> chunk) {
    written_ += chunk.size();
    if (written_ > maximumBytes_) throw AWSCLIError::commandFailed(200, "download too large");
    out_.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    if (!out_) fail();
  }
  void finish() {
    if (!out_.is_open()) open();  // an empty body: still an (empty) file
    out_.close();
    if (!out_) fail();
  }

 private:
  [[noreturn]] void fail() const {
    throw std::system_error(errno, std::generic_category(), "cannot write " + target_.string());
  }
  fs::path target_;
  std::uint64_t maximumBytes_;
  std::uint64_t written_ = 0;
  std::ofstream out_;
};

}  // namespace

AWSCLI::AWSCLI(fs::path supportDirectory, ProcessRunner& runner, HTTPTransport& transport, AWSCLISettings settings,
               ProcessEnvironment session)
    : supportDirectory_(std::move(supportDirectory)),
      runner_(runner),
      transport_(transport),
      settings_(std::move(settings)),
      session_(std::move(session)) {}

fs::path AWSCLI::executable() const { return supportDirectory_ / "aws-cli" / "aws" / "dist" / "aws"; }

bool AWSCLI::isInstalled() const {
  std::error_code error;
  return fs::is_regular_file(executable(), error) && ::access(executable().c_str(), X_OK) == 0;
}

void AWSCLI::install(std::stop_token stop) const {
  fs::create_directories(supportDirectory_);
  const fs::path package = path("AWSCLIV2.zip");
  const fs::path signature = path("AWSCLIV2.zip.sig");
  TransientFiles transient({package, signature, path("AWSCLIV2.keyring")});
  download(settings_.packageURL, package, settings_.maximumPackageBytes, stop);
  download(settings_.signatureURL, signature, kMaximumSignatureBytes, stop);
  verifySignature(package, signature, stop);
  unpack(package, stop);
}

void AWSCLI::download(const std::string& url, const fs::path& target, std::uint64_t maximumBytes,
                      std::stop_token stop) const {
  HTTPRequest request;
  request.url = url;
  CappedFileWriter file(target, maximumBytes);
  int status = 0;
  auto headArrived = [&](const HTTPResponse& head) {
    status = head.status;
    if (status == 200) file.open();
  };
  // The body of an error reply is of no use; it is dropped rather than written anywhere.
  auto chunkArrived = [&](std::span<const std::uint8_t> chunk) {
    if (status == 200) file.write(chunk);
  };
  HTTPResponse reply = sendFollowingRedirects(transport_, request, stop, chunkArrived, headArrived);
  if (reply.status != 200) throw AWSCLIError::commandFailed(reply.status, "download failed");
  file.finish();
}

void AWSCLI::verifySignature(const fs::path& package, const fs::path& signature, std::stop_token stop) const {
  auto keyring = PackageSignature::dearmoredPublicKey(settings_.signingKey);
  if (!keyring) throw AWSCLIError::untrustedPackage("The signing key setting is not an OpenPGP public key block.");
  const fs::path keyringPath = path("AWSCLIV2.keyring");
  writeFileAtomically(keyringPath, *keyring);
  // Status lines on standard output are what is judged; standard error is gpgv's report to people.
  ProcessResult result = runner_.run(
      kGpgv, {"--status-fd", "1", "--keyring", keyringPath.string(), "--", signature.string(), package.string()}, {},
      stop);
  if (result.status == 0 &&
      PackageSignature::isTrustedSignature(result.standardOutput, settings_.signingKeyFingerprint))
    return;
  std::string report = textFromOutput(result.standardError);
  if (result.status == 0)  // gpgv accepts expired keys and any key in the keyring; we do not
    report += "Not a good signature by the key " +
              PackageSignature::normalizedFingerprint(settings_.signingKeyFingerprint) + ".\n";
  throw AWSCLIError::untrustedPackage(report);
}

void AWSCLI::unpack(const fs::path& package, std::stop_token stop) const {
  const fs::path destination = path("aws-cli");
  std::error_code ignored;
  fs::remove_all(destination, ignored);
  // unzip keeps every entry inside the destination (it strips "../" and leading "/", and refuses
  // to write through a symbolic link); any such warning still fails the installation, and a
  // failed or cancelled unpacking leaves no "aws-cli" that could pass for an installed tool.
  try {
    ProcessResult result = runner_.run(kUnzip, {"-q", "-o", package.string(), "-d", destination.string()}, {}, stop);
    if (result.status != 0) throw AWSCLIError::commandFailed(result.status, textFromOutput(result.standardError));
  } catch (...) {
    fs::remove_all(destination, ignored);
    throw;
  }
}

AWSCredentials AWSCLI::login(const std::string& region, std::stop_token stop) const {
  if (!isInstalled()) throw AWSCLIError::notInstalled();
  prepareConfigFolder();
  aws({"login", "--region", region}, stop);
  std::string exported = aws({"configure", "export-credentials", "--format", "process"}, stop);
  return parseCredentials(exported);
}

void AWSCLI::forgetLogin() const {
  if (fs::exists(configFolder())) fs::remove_all(configFolder());
}

std::string AWSCLI::aws(const std::vector<std::string>& arguments, std::stop_token stop) const {
  ProcessResult result = runner_.run(executable(), arguments, environment(), stop);
  if (result.status != 0)
    throw AWSCLIError::commandFailed(result.status, trimmedText(textFromOutput(result.standardError)));
  return std::move(result.standardOutput);
}

}  // namespace zephalt
