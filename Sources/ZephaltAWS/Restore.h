#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ZephaltAWS/PrivateKey.h"
#include "ZephaltAWS/S3Client.h"
#include "ZephaltAWS/URL.h"
#include "ZephaltCore/Catalog.h"

namespace zephalt {

/// The objects to thaw for a selection of catalog files.
struct RestorePlan {
  /// The bucket keys to restore, in the order of the record's objects.
  std::vector<std::string> objectKeys;
  /// The total stored size of those objects.
  std::int64_t bytes = 0;

  bool operator==(const RestorePlan&) const = default;
};

/// Where downloads of restored files fetch their bytes.
struct DownloadRoute {
  /// Through the user's CloudFront distribution, with URLs signed by its trusted key pair.
  struct CloudFront {
    std::string domain;     ///< the distribution's domain name, e.g. "d111111abcdef8.cloudfront.net"
    std::string keyPairID;  ///< CloudFront's id of the public key
    PrivateKey privateKey;  ///< the RSA private key of that pair
  };
  /// Straight from S3 with presigned URLs (accounts without a distribution).
  struct S3Presigned {};

  std::variant<CloudFront, S3Presigned> value;

  static DownloadRoute cloudFront(std::string domain, std::string keyPairID, PrivateKey privateKey) {
    return {CloudFront{std::move(domain), std::move(keyPairID), std::move(privateKey)}};
  }
  static DownloadRoute s3Presigned() { return {S3Presigned{}}; }
};

/// Why a restore or download of catalog files failed, beyond the errors of S3, the network and
/// the file system that pass through unchanged. Carries no user-facing text; callers word it.
class RestoreError : public std::runtime_error {
 public:
  enum class Kind {
    notInArchive,      ///< the path is not a file of the record; `subject()` is the path
    objectMissing,     ///< the bucket has no object under a planned key; `subject()` is the key
    checksumMismatch,  ///< a bundle entry's bytes fail their CRC-32 (or are more than its length)
    sizeMismatch,      ///< the downloaded file's size is not the catalog's, or the entry is malformed
    unsafePath,        ///< the catalog path could leave the target folder (by its text, or by a link
                       ///< on its way there); `subject()` is the path
  };

  static RestoreError notInArchive(std::string path) { return {Kind::notInArchive, std::move(path)}; }
  static RestoreError objectMissing(std::string key) { return {Kind::objectMissing, std::move(key)}; }
  static RestoreError checksumMismatch(std::string path) { return {Kind::checksumMismatch, std::move(path)}; }
  static RestoreError sizeMismatch(std::string path) { return {Kind::sizeMismatch, std::move(path)}; }
  static RestoreError unsafePath(std::string path) { return {Kind::unsafePath, std::move(path)}; }

  Kind kind() const { return kind_; }
  /// The catalog path, or for `objectMissing` the object key.
  const std::string& subject() const { return subject_; }

  /// Same kind and same path or key.
  bool operator==(const RestoreError& other) const { return kind_ == other.kind_ && subject_ == other.subject_; }

 private:
  RestoreError(Kind kind, std::string subject);

  Kind kind_;
  std::string subject_;
};

/// The plan for the files at or under `paths`: a file is selected when its path equals one of
/// them or begins with one of them followed by "/" (so "docs" selects "docs" and "docs/a.txt" but
/// not "docs2/b.txt", and "docs/" selects nothing). The plan lists the record's objects that hold
/// a selected file, in the record's order, and adds up their bytes (deleted objects included).
RestorePlan restorePlan(const std::vector<std::string>& paths, const ArchiveRecord& record);

/// Whether a catalog path may be joined to a target folder: "/"-separated pieces that are all
/// non-empty and neither "." nor "..", and no NUL byte. So "", "/x", "a/", "a//b", "a/./b" and
/// "../x" are refused; "a/b.txt" and "a/.hidden/b" are accepted.
bool isSafeRelativePath(std::string_view path);

/// The name to try on the `attempt`-th try of placing a restored file: 0 (or less) the name
/// itself, 1 "stem (restored).ext", N ≥ 2 "stem (restored N).ext". The extension is the text
/// after the last "." when that dot is neither the first nor the last character, so
/// "archive.tar.gz" gives "archive.tar (restored).gz", while "README" and ".profile" give
/// "README (restored)" and ".profile (restored)".
std::string restoredName(std::string_view name, int attempt);

/// Gets stored files back: asks S3 to thaw the objects that hold them, reports how far each thaw
/// has come, and downloads single catalog files into a folder the user chose, checked and never
/// overwriting anything. Built per call by the storage service from an S3 client bound to the
/// archive bucket.
///
/// Holds no state between calls; copies are cheap and any thread may use one. Requests within a
/// call go one at a time. Every operation also throws what the S3 client and the transport throw
/// (`AWSError`, `TransportError`, `OperationCancelled` when `stop` is stopped).
class Restorer {
 public:
  /// Downloads share `s3`'s transport (its connection pool) but not its signing, retries or
  /// logging: a download URL carries its own authorisation.
  explicit Restorer(S3Client s3);

  /// Asks S3 for a temporary copy, for `days` days at `tier`, of every key of `plan`, one after
  /// another in order (a thaw already under way counts as success). The first error stops the
  /// loop and is passed on: keys asked before stay asked, later ones are not asked. An empty plan
  /// sends nothing.
  void request(const RestorePlan& plan, RestoreTier tier, int days, std::stop_token stop = {}) const;

  /// The thaw state of every key of `plan`, from one HEAD per key in order. Throws
  /// `RestoreError::objectMissing` for the first key whose object does not exist. An empty plan
  /// gives an empty map without requests.
  std::map<std::string, RestoreState> status(const RestorePlan& plan, std::stop_token stop = {}) const;

  /// Downloads the catalog file at `path` of `record` into `folder` through `route` and returns
  /// where it was put; see `downloadCatalogFile` for the steps and errors. URLs are valid for an
  /// hour from the moment each is made.
  std::filesystem::path download(std::string_view path, const ArchiveRecord& record,
                                 const std::filesystem::path& folder, const DownloadRoute& route,
                                 std::stop_token stop = {}) const;

 private:
  URL url(const std::string& objectKey, const DownloadRoute& route) const;

  S3Client s3_;
};

}  // namespace zephalt
