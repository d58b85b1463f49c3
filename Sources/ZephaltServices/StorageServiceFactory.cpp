/*
 * Builds the real storage service with fixed settings: one region, the default Keychain service,
 * CloudFront downloads on, and a set upload part size.
 */
#include "ZephaltServices/StorageServiceFactory.h"

#include "ZephaltAWS/AccountSetup.h"
#include "ZephaltServices/RealStorageService.h"

namespace zephalt {

namespace {

constexpr const char* region = "us-east-1";
constexpr std::int64_t partSize = 67'108'864;  // 64 MiB

}  // namespace

std::unique_ptr<StorageService> makeRealStorageService(const std::filesystem::path& supportDirectory) {
  // The same support directory serves the service's files and the command-line tool used for
  // browser sign-in.
  return std::make_unique<RealStorageService>(supportDirectory, AWSEndpoints::aws(region),
                                              Keychain(std::string(AccountSetup::defaultKeychainService)),
                                              RealStorageService::SignIn::cli(supportDirectory),
                                              /*cloudFrontDownloads=*/true, partSize);
}

}  // namespace zephalt
