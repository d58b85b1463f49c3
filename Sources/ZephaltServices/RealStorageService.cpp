// Construction, the account file, the limited key and the shared steps of every operation.

#include "ZephaltServices/RealStorageService.h"

#include "ZephaltAWS/CurlHTTPTransport.h"
#include "ZephaltAWS/SecretBytes.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/Json.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace fs = std::filesystem;

// MARK: Stored forms

std::string RealStorageService::Account::toJSON() const {
  nlohmann::ordered_json json{{"setup", setup.toJSON()}, {"budgetEmail", budgetEmail}};
  return json.dump();
}

RealStorageService::Account RealStorageService::Account::fromJSON(std::string_view text) {
  const auto json = nlohmann::json::parse(text);
  strictjson::object(json, "account");
  return Account{.setup = SetupResult::fromJSON(strictjson::member(json, "setup")),
                 .budgetEmail = strictjson::string(json, "budgetEmail")};
}

std::string RealStorageService::StoredKey::toJSON() const {
  nlohmann::ordered_json json{{"accessKeyID", accessKeyID}, {"secretAccessKey", secretAccessKey}};
  return json.dump();
}

RealStorageService::StoredKey RealStorageService::StoredKey::fromJSON(std::string_view text) {
  // The parser's own messages quote what it read last, which could be part of the secret, so
  // every failure becomes one plain message.
  try {
    const auto json = nlohmann::json::parse(text);
    strictjson::object(json, "stored key");
    return StoredKey{.accessKeyID = strictjson::string(json, "accessKeyID"),
                     .secretAccessKey = strictjson::string(json, "secretAccessKey")};
  } catch (const std::exception&) {
    throw std::runtime_error("the stored key is not the expected JSON object");
  }
}

// MARK: Construction

RealStorageService::RealStorageService(fs::path supportDirectory, AWSEndpoints endpoints, Keychain keychain,
                                       std::optional<SignIn> signIn, bool cloudFrontDownloads, std::int64_t partSize)
    : RealStorageService(std::move(supportDirectory), std::move(endpoints), std::move(keychain), std::move(signIn),
                         cloudFrontDownloads, partSize, Environment{}) {}

RealStorageService::RealStorageService(fs::path supportDirectory, AWSEndpoints endpoints, Keychain keychain,
                                       std::optional<SignIn> signIn, bool cloudFrontDownloads, std::int64_t partSize,
                                       Environment environment)
    : supportDirectory_(std::move(supportDirectory)),
      endpoints_(std::move(endpoints)),
      keychain_(std::move(keychain)),
      signInMethod_(signIn ? std::move(*signIn) : SignIn::cli(supportDirectory_)),
      cloudFrontDownloads_(cloudFrontDownloads),
      partSize_(partSize),
      environment_(std::move(environment)) {}

// MARK: Shared steps

RealStorageService::Account RealStorageService::readAccount() const {
  // A few hundred bytes when written by the app; a link, a pipe or a larger file is not its own.
  constexpr std::uint64_t maxAccountBytes = 1 << 20;
  try {
    return Account::fromJSON(readRegularFile(supportDirectory_ / accountFileName, maxAccountBytes, FollowLinks::no));
  } catch (const std::exception&) {
    throw NotSetUp();  // missing, unreadable or malformed: all mean setup has not finished here
  }
}

AWSCredentials RealStorageService::limitedKey() const {
  try {
    auto data = keychain_.get(limitedKeyAccount);
    if (!data) throw SavedKeyUnavailable();
    const SecretBytes bytes(std::move(*data));
    const auto key = StoredKey::fromJSON(
        std::string_view(reinterpret_cast<const char*>(bytes.bytes().data()), bytes.bytes().size()));
    return AWSCredentials{.accessKeyID = key.accessKeyID, .secretAccessKey = key.secretAccessKey};
  } catch (const SavedKeyUnavailable&) {
    throw;
  } catch (const std::exception&) {
    throw SavedKeyUnavailable();  // a Keychain failure or an item that does not decode
  }
}

void RealStorageService::saveAccount(const Account& account) const {
  fs::create_directories(supportDirectory_);
  writeFileAtomically(supportDirectory_ / accountFileName, account.toJSON());
}

void RealStorageService::saveLimitedKey(const AWSCredentials& key) const {
  const std::string json = StoredKey{key.accessKeyID, key.secretAccessKey}.toJSON();
  const SecretBytes data(std::vector<std::uint8_t>(json.begin(), json.end()));
  keychain_.set(data.bytes(), limitedKeyAccount);
}

std::shared_ptr<const AWSHTTP> RealStorageService::client(const AWSCredentials& credentials) const {
  HTTPTransport& transport = environment_.transport ? *environment_.transport : CurlHTTPTransport::shared();
  ActivityLog& log = environment_.log ? *environment_.log : ActivityLog::shared();
  if (!environment_.pause) return std::make_shared<const AWSHTTP>(credentials, endpoints_, transport, log);
  return std::make_shared<const AWSHTTP>(credentials, endpoints_, transport, log,
                                         AWSHTTP::Timing{environment_.pause, currentDate});
}

std::optional<AWSCredentials> RealStorageService::sessionCredentials() const {
  std::lock_guard guard(lock_);
  return sessionCredentials_;
}

void RealStorageService::setSessionCredentials(std::optional<AWSCredentials> credentials) {
  std::lock_guard guard(lock_);
  sessionCredentials_ = std::move(credentials);
}

void RealStorageService::dropSessionCredentials(const AWSCredentials& used) {
  std::lock_guard guard(lock_);
  if (sessionCredentials_ == used) sessionCredentials_.reset();
}

Date RealStorageService::now() const { return environment_.now ? environment_.now() : currentDate(); }

}  // namespace zephalt
