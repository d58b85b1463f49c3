#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "ZephaltAWS/S3Client.h"
#include "ZephaltAWS/UploadState.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/ScanResult.h"
#include "ZephaltCore/SourceKind.h"

namespace zephalt {

/// The uploader's own failures. They carry no text for people; the upload queue words them.
class ArchiveUploadError : public std::runtime_error {
 public:
  enum class Kind {
    existingObjectMismatch,  ///< an object with a planned key is stored with another size
    verificationFailed,      ///< a stored object is missing, of another size or not in Deep Archive
    sourceUnavailable,       ///< the archived folder is gone or is not a folder
  };

  static ArchiveUploadError existingObjectMismatch(std::string key, std::int64_t expected, std::int64_t found);
  static ArchiveUploadError verificationFailed(std::string key);
  static ArchiveUploadError sourceUnavailable();

  Kind kind() const { return kind_; }
  const std::string& key() const { return key_; }
  std::int64_t expected() const { return expected_; }
  std::int64_t found() const { return found_; }
  bool operator==(const ArchiveUploadError& other) const {
    return kind_ == other.kind_ && key_ == other.key_ && expected_ == other.expected_ && found_ == other.found_;
  }

 private:
  ArchiveUploadError(Kind kind, std::string key, std::int64_t expected, std::int64_t found);
  Kind kind_;
  std::string key_;
  std::int64_t expected_;
  std::int64_t found_;
};

/// The multipart calls of an `S3Client`, for the sink and the resume logic.
class S3MultipartUploads final : public MultipartUploadService {
 public:
  explicit S3MultipartUploads(const S3Client& s3) : s3_(s3) {}
  std::string createMultipart(const std::string& key, const std::string& storageClass, std::stop_token stop) override;
  std::string uploadPart(const std::string& key, const std::string& uploadID, int partNumber,
                         std::span<const std::uint8_t> body, std::stop_token stop) override;
  void completeMultipart(const std::string& key, const std::string& uploadID, const std::vector<UploadedPart>& parts,
                         std::stop_token stop) override;
  std::vector<ListedPart> listParts(const std::string& key, const std::string& uploadID,
                                          std::stop_token stop) override;
  void abortMultipart(const std::string& key, const std::string& uploadID, std::stop_token stop) override;

 private:
  const S3Client& s3_;
};

/// Uploads one planned folder into the bucket in Deep Archive and stores its catalog beside it as
/// "catalog/<archive id>.json". Built for being called again after any failure with the same plan
/// and archive id: finished objects are recorded in done files and a multipart upload under way in
/// a resume file (both in `stateDirectory`/archive id), so a repeated call continues where the
/// last one stopped. One object and one request at a time, on the calling thread.
struct ArchiveUploader {
  S3Client s3;
  std::filesystem::path stateDirectory;  ///< "upload-state" in the application's folder
  std::int64_t partSize = 64 * 1024 * 1024;

  using Progress = std::function<void(const UploadProgress&)>;

  /// The resume file and the done file of an object key.
  std::filesystem::path stateFile(std::string_view archiveID, std::string_view key) const {
    return UploadRun::stateFile(stateDirectory, archiveID, key);
  }
  std::filesystem::path doneFile(std::string_view archiveID, std::string_view key) const {
    return UploadRun::doneFile(stateDirectory, archiveID, key);
  }

  /// Uploads every object of `plan` (files below `scan.root`), verifies each by HEAD (size and
  /// "DEEP_ARCHIVE"), stores the catalog once (an already stored catalog is read back and
  /// returned instead), deletes the state folder and returns the record. `progress` runs on the
  /// calling thread.
  ///
  /// State left by earlier calls is trusted only as far as it checks out: a done file is reused
  /// when it fits the plan (`doneFileFits`) and its object is still stored as recorded (verified
  /// then, once), otherwise its object is uploaded again (or found already stored); a resume file
  /// is used as `UploadRun::makeSink` says. So the catalog lists every planned file that was not
  /// skipped, whatever the state folder held. A completion or single PUT whose reply was lost
  /// after S3 acted, and whose retry therefore meets "NoSuchUpload" or 412, counts as done when
  /// the object is stored with the expected size in Deep Archive.
  ///
  /// Throws `ArchiveUploadError`, `ZipWriteError`, `MultipartSinkError`, `AWSError`,
  /// `TransportError`, `CatalogError`, std::system_error, std::invalid_argument (an
  /// archive id that is not one safe folder name, before anything is touched) and
  /// `OperationCancelled` (checked before each object and after each stored part).
  ArchiveRecord upload(const ScanResult& scan, const ArchivePlan& plan, const std::string& archiveID,
                       const std::string& name, SourceKind sourceKind,
                       const std::optional<std::string>& previousArchiveID,
                       const std::vector<AmazonPhotosFile>& amazonPhotos, const std::vector<SkippedFile>& skipped,
                       Date createdAt, const Progress& progress, std::stop_token stop = {}) const;
};

}  // namespace zephalt
