#include <gtest/gtest.h>

#include "AWSCLITestSupport.h"
#include "ZephaltAWS/AWSCLI.h"
#include "ZephaltCore/Files.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::TestSigningKeys;

constexpr const char* kPackageURL = "https://downloads.example.test/awscli-exe-linux.zip";
constexpr const char* kSignatureURL = "https://downloads.example.test/awscli-exe-linux.zip.sig";

/// A package with a fake tool and an install script that must never run, signed in a few ways.
class AWSCLIInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new TestSigningKeys();
    packages_ = new test::TemporaryFolder();
    test::writeZip(package(), {{"aws/dist/aws", test::fakeAWSProgram("{}"), 0755},
                               {"aws/install", "#!/bin/sh\ntouch \"$(dirname \"$0\")/../../install-ran\"\n", 0755},
                               {"aws/README.md", "AWS CLI\n"}});
    keys_->sign(keys_->trusted(), package(), *packages_ / "trusted.sig");
    keys_->sign(keys_->impostor(), package(), *packages_ / "impostor.sig");
    keys_->sign(keys_->expired(), package(), *packages_ / "expired.sig");
  }
  static void TearDownTestSuite() {
    delete packages_;
    delete keys_;
  }
  static fs::path package() { return *packages_ / "package.zip"; }

  AWSCLISettings settingsTrusting(const TestSigningKeys::Key& key) const {
    AWSCLISettings settings;
    settings.packageURL = kPackageURL;
    settings.signatureURL = kSignatureURL;
    settings.signingKey = key.armoredPublicKey;
    settings.signingKeyFingerprint = key.fingerprint;
    return settings;
  }

  void serve(const fs::path& zip, const fs::path& signature) {
    transport_.serveFile(kPackageURL, zip);
    transport_.serveFile(kSignatureURL, signature);
  }

  /// Two levels down, so a test can see whether anything escaped upwards.
  fs::path supportDirectory() const { return root_ / "data" / "Zephalt"; }
  AWSCLI cli(const AWSCLISettings& settings) { return AWSCLI(supportDirectory(), runner_, transport_, settings, {}); }

  /// The error an installation that must fail throws (a test failure when it succeeds).
  AWSCLIError installError(const AWSCLISettings& settings) {
    try {
      cli(settings).install({});
    } catch (const AWSCLIError& error) {
      return error;
    }
    ADD_FAILURE() << "installed";
    return AWSCLIError::notInstalled();
  }

  /// Only what a failed installation may leave: nothing at all.
  void expectNothingLeft() {
    ASSERT_TRUE(fs::is_directory(supportDirectory()));
    EXPECT_TRUE(fs::is_empty(supportDirectory()))
        << "left in the support folder: " << fs::directory_iterator(supportDirectory())->path();
  }

  static TestSigningKeys* keys_;
  static test::TemporaryFolder* packages_;
  test::TemporaryFolder root_;
  SystemProcessRunner runner_;
  test::FakeTransport transport_;
};

TestSigningKeys* AWSCLIInstall::keys_ = nullptr;
test::TemporaryFolder* AWSCLIInstall::packages_ = nullptr;

TEST_F(AWSCLIInstall, InstallsAPackageWithAGoodSignatureFromThePinnedKey) {
  serve(package(), *packages_ / "trusted.sig");
  test::writeTextFile(supportDirectory() / "aws-cli" / "stale.txt", "from an earlier installation");
  AWSCLI tool = cli(settingsTrusting(keys_->trusted()));
  ASSERT_FALSE(tool.isInstalled());
  tool.install({});
  EXPECT_TRUE(tool.isInstalled());
  EXPECT_EQ(tool.executable(), supportDirectory() / "aws-cli" / "aws" / "dist" / "aws");
  EXPECT_EQ(readFileContents(tool.executable()), test::fakeAWSProgram("{}"));
  EXPECT_FALSE(fs::exists(supportDirectory() / "aws-cli" / "stale.txt")) << "the old installation is replaced";
  EXPECT_FALSE(fs::exists(supportDirectory() / "install-ran")) << "the package's install script must not run";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(supportDirectory())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"aws-cli"}) << "transient files are removed";
  EXPECT_EQ(transport_.requestedURLs(), (std::vector<std::string>{kPackageURL, kSignatureURL}));
}

TEST_F(AWSCLIInstall, AcceptsThePinnedFingerprintInAnySpelling) {
  serve(package(), *packages_ / "trusted.sig");
  AWSCLISettings settings = settingsTrusting(keys_->trusted());
  std::string spaced;
  for (std::size_t i = 0; i < settings.signingKeyFingerprint.size(); i += 4)
    spaced += settings.signingKeyFingerprint.substr(i, 4) + " ";
  for (char& c : spaced) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  settings.signingKeyFingerprint = spaced;
  cli(settings).install({});
  EXPECT_TRUE(cli(settings).isInstalled());
}

struct UntrustedCase {
  const char* name;
  const char* signature;  ///< which signature file is served
  const char* keyInSettings;
  const char* pinnedKey;
  bool flipAByte;
};

TEST_F(AWSCLIInstall, RefusesEveryPackageThatIsNotGoodAndFromThePinnedKey) {
  const UntrustedCase cases[] = {
      {"a byte of the package changed", "trusted.sig", "trusted", "trusted", true},
      {"signed by a key we do not carry", "impostor.sig", "trusted", "trusted", false},
      {"good signature by a key with another fingerprint", "impostor.sig", "impostor", "trusted", false},
      {"signing key expired (gpgv itself exits with 0)", "expired.sig", "expired", "expired", false},
      {"signature file is not a signature", "garbage.sig", "trusted", "trusted", false},
  };
  test::writeTextFile(*packages_ / "garbage.sig", "not a signature");
  auto key = [&](std::string_view name) -> const TestSigningKeys::Key& {
    return name == "trusted" ? keys_->trusted() : name == "impostor" ? keys_->impostor() : keys_->expired();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path zip = package();
    if (c.flipAByte) {
      std::string bytes = readFileContents(package());
      bytes[bytes.size() / 2] ^= 0x01;
      zip = *packages_ / "flipped.zip";
      writeFileAtomically(zip, bytes);
    }
    serve(zip, *packages_ / c.signature);
    AWSCLISettings settings = settingsTrusting(key(c.keyInSettings));
    settings.signingKeyFingerprint = key(c.pinnedKey).fingerprint;
    AWSCLIError error = installError(settings);
    EXPECT_EQ(error.kind(), AWSCLIError::Kind::untrustedPackage);
    EXPECT_NE(error.message().find("gpgv:"), std::string::npos) << "carries gpgv's report: " << error.message();
    expectNothingLeft();
  }
}

TEST_F(AWSCLIInstall, RefusesASigningKeySettingThatIsNotAKey) {
  serve(package(), *packages_ / "trusted.sig");
  AWSCLISettings settings = settingsTrusting(keys_->trusted());
  settings.signingKey = "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\n%%%\n-----END PGP PUBLIC KEY BLOCK-----\n";
  EXPECT_EQ(installError(settings).kind(), AWSCLIError::Kind::untrustedPackage);
  expectNothingLeft();
}

TEST_F(AWSCLIInstall, ADownloadOtherThan200FailsAndLeavesNothing) {
  AWSCLISettings settings = settingsTrusting(keys_->trusted());
  EXPECT_EQ(installError(settings), AWSCLIError::commandFailed(404, "download failed"));
  expectNothingLeft();

  transport_.serveFile(kPackageURL, package());
  transport_.serve(kSignatureURL, 403, "<Error><Code>AccessDenied</Code></Error>");
  EXPECT_EQ(installError(settings), AWSCLIError::commandFailed(403, "download failed"));
  expectNothingLeft();
}

TEST_F(AWSCLIInstall, FollowsRedirectsToWhereThePackageIs) {
  const std::string mirror = "https://mirror.example.test/awscli/";
  transport_.redirect(kPackageURL, 302, mirror + "package.zip");
  transport_.serveFile(mirror + "package.zip", package());
  transport_.redirect(kSignatureURL, 301, "/moved/awscli-exe-linux.zip.sig");
  transport_.serveFile("https://downloads.example.test/moved/awscli-exe-linux.zip.sig", *packages_ / "trusted.sig");
  cli(settingsTrusting(keys_->trusted())).install({});
  EXPECT_TRUE(cli(settingsTrusting(keys_->trusted())).isInstalled());
  EXPECT_EQ(transport_.requestedURLs(),
            (std::vector<std::string>{kPackageURL, mirror + "package.zip", kSignatureURL,
                                      "https://downloads.example.test/moved/awscli-exe-linux.zip.sig"}));
}

TEST_F(AWSCLIInstall, RefusesADownloadPastTheCap) {
  serve(package(), *packages_ / "trusted.sig");
  AWSCLISettings settings = settingsTrusting(keys_->trusted());
  settings.maximumPackageBytes = fs::file_size(package()) - 1;
  EXPECT_EQ(installError(settings), AWSCLIError::commandFailed(200, "download too large"));
  expectNothingLeft();
}

TEST_F(AWSCLIInstall, KeepsEveryEntryOfASignedPackageInsideItsFolder) {
  // unzip drops "../" components silently but reports an absolute name with a warning status,
  // which fails the installation; either way nothing lands outside "aws-cli".
  struct Case {
    const char* name;
    std::vector<test::ZipEntry> escaping;
    bool installs;
  };
  const Case cases[] = {
      {"parent components",
       {{"../escaped-one.txt", "outside"},
        {"aws/../../escaped-two.txt", "outside"},
        {"aws/dist/../../../../escaped-three.txt", "outside"},
        {"../../../escaped-four.txt", "outside"}},
       true},
      {"absolute name", {{"/escaped-five.txt", "outside"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path zip = *packages_ / "escaping.zip";
    std::vector<test::ZipEntry> entries{{"aws/dist/aws", "#!/bin/sh\n", 0755}};
    entries.insert(entries.end(), c.escaping.begin(), c.escaping.end());
    test::writeZip(zip, entries);
    keys_->sign(keys_->trusted(), zip, *packages_ / "escaping.sig");
    serve(zip, *packages_ / "escaping.sig");
    AWSCLI tool = cli(settingsTrusting(keys_->trusted()));
    if (c.installs) {
      tool.install({});
    } else {
      EXPECT_THROW(tool.install({}), AWSCLIError);
    }
    EXPECT_EQ(tool.isInstalled(), c.installs);
    for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
      if (entry.path().filename().string().find("escaped") == std::string::npos) continue;
      auto inside = fs::relative(entry.path(), supportDirectory() / "aws-cli").string();
      EXPECT_FALSE(inside.starts_with("..")) << entry.path() << " lies outside aws-cli";
    }
    fs::remove_all(supportDirectory());
  }
}

TEST_F(AWSCLIInstall, AFailedUnpackingLeavesNoTool) {
  fs::path notAZip = *packages_ / "not-a-zip.zip";
  test::writeTextFile(notAZip, "signed, but not a zip");
  keys_->sign(keys_->trusted(), notAZip, *packages_ / "not-a-zip.sig");
  serve(notAZip, *packages_ / "not-a-zip.sig");
  test::writeTextFile(supportDirectory() / "aws-cli" / "aws" / "dist" / "aws", "an earlier tool");
  AWSCLIError error = installError(settingsTrusting(keys_->trusted()));
  EXPECT_EQ(error.kind(), AWSCLIError::Kind::commandFailed);
  EXPECT_NE(error.status(), 0);
  EXPECT_FALSE(error.message().empty()) << "carries unzip's error output";
  EXPECT_FALSE(cli(settingsTrusting(keys_->trusted())).isInstalled());
  expectNothingLeft();
}

TEST_F(AWSCLIInstall, CancellationStopsTheDownload) {
  serve(package(), *packages_ / "trusted.sig");
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(cli(settingsTrusting(keys_->trusted())).install(stop.get_token()), TransportError);
  expectNothingLeft();
}

}  // namespace
}  // namespace zephalt
