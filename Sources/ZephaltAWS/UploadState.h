#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltAWS/MultipartSink.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/ScanResult.h"

namespace zephalt {

/// One progress report of an archive upload.
struct UploadProgress {
  std::int64_t bytesDone = 0;   ///< bytes of the archive's objects stored, stored parts included
  std::int64_t bytesTotal = 0;  ///< bytes the archive's objects are expected to take in all
  std::string currentObject;    ///< key of the object the report is about
  bool operator==(const UploadProgress&) const = default;
};

/// The resume state of one multipart upload and the digest of the content it was cut from.
/// JSON: {"contentDigest": text, "state": {…}, "zoneOffset": seconds (bundles only)}.
struct ResumeFile {
  std::string contentDigest;
  UploadResumeState state;
  /// For a bundle: the time zone's offset from UTC that its zip dates are written with, fixed
  /// when the bundle was started, so that a resume after a change of zone writes the rest of the
  /// zip with the same dates as its first parts. Absent for single files.
  std::optional<std::chrono::seconds> zoneOffset;
  bool operator==(const ResumeFile&) const = default;
};

/// The record of one finished object: the object, the catalog entries of the files in it, and
/// the files planned for it that were left out. JSON: {"object", "files", "skipped"}.
struct DoneFile {
  StoredObject object;
  std::vector<CatalogFile> files;
  std::vector<SkippedFile> skipped;
  bool operator==(const DoneFile&) const = default;
};

void writeJson(JsonWriter& writer, const ResumeFile& file, DateForm form);
void writeJson(JsonWriter& writer, const DoneFile& file, DateForm form);
template <>
ResumeFile readJson<ResumeFile>(JsonReader& reader, DateForm form);
template <>
DoneFile readJson<DoneFile>(JsonReader& reader, DateForm form);

/// The first 24 lower-case hex digits of SHA-256 of the key: the stem of its state files.
std::string stateFileStem(std::string_view key);

/// Whether `state` can be the record of a multipart upload of `key` that is `objectBytes` long and
/// cut into parts of `partSize` bytes: it names an upload, and its parts are numbered 1, 2, 3, …
/// in order, none beyond the object's part count, each `partSize` bytes long except the object's
/// last part, which holds exactly the rest. A record that is not is damaged and never resumed.
bool resumeStateFits(const UploadResumeState& state, std::string_view key, std::int64_t partSize,
                     std::int64_t objectBytes);

/// Whether `done` can be the record of `bundle` (as planned, before any file was left out) stored
/// under `key`: an object of that key, live, exactly the size of a zip of its entries; entries
/// only of the bundle's files, each once, in plan order, with the planned size and date, in that
/// object at the offsets the zip layout gives them; skipped files only of the bundle and not
/// stored; and every file of the bundle either stored or skipped. A done file that is not is
/// damaged and never obeyed.
bool doneFileFits(const DoneFile& done, const BundlePlan& bundle, std::string_view key);

/// The same for a single file stored as the object `key`: exactly one entry, the planned file in
/// that object, whose size the object has, and nothing skipped.
bool doneFileFits(const DoneFile& done, const ScannedFile& file, std::string_view key);

/// Whether `archiveID` can name a folder of its own: one path component, not empty, not "." or
/// "..", without "/" or NUL. Ids that are not are refused before any state folder is touched.
bool isSafeArchiveID(std::string_view archiveID);

/// The uploader's files on the local disk for one archive: a done file per finished object and a
/// resume file per multipart upload under way, in `stateDirectory`/`archiveID`. Holds the
/// running byte counts of one upload call and reports progress. Driven by one thread.
class UploadRun {
 public:
  using Progress = std::function<void(const UploadProgress&)>;

  /// Throws std::invalid_argument when `archiveID` is not a safe folder name.
  UploadRun(MultipartUploadService& s3, std::filesystem::path stateDirectory, std::string archiveID,
            std::int64_t partSize, Progress progress, std::stop_token stop = {});

  /// The resume file and the done file of a key: "<stem>.json" and "done-<stem>.json".
  static std::filesystem::path stateFile(const std::filesystem::path& stateDirectory, std::string_view archiveID,
                                         std::string_view key);
  static std::filesystem::path doneFile(const std::filesystem::path& stateDirectory, std::string_view archiveID,
                                        std::string_view key);

  /// The archive's state folder.
  std::filesystem::path folder() const { return stateDirectory_ / archiveID_; }

  /// Digest of planned content: SHA-256 hex of "partSize=<n>\n" and one
  /// "<path>\t<size>\t<catalog date>\n" line per file, in list order.
  std::string digest(const std::vector<ScannedFile>& files) const;

  /// Writes a done file atomically, creating the folder. Throws the file system's error.
  void saveDone(const DoneFile& done) const;

  /// The done file of a key, or none when it is missing, not a regular file (a link, a pipe…) or
  /// does not decode. Whether it fits the plan is for the caller to judge (`doneFileFits`).
  std::optional<DoneFile> readDone(std::string_view key) const;

  /// A sink for the bytes of an object of `objectBytes` bytes, continuing the recorded upload
  /// when its resume file has the same digest and part size and S3 still holds every recorded
  /// part; otherwise the old upload is discarded and a fresh sink made. A resume file that is not
  /// a regular file, does not decode or does not fit the object (`resumeStateFits`) counts as
  /// absent: a fresh sink is made and its first save replaces the file. `objectPartSize` is the
  /// part size the object is cut with (the uploader's, or larger for objects that would need more
  /// than 10,000 parts). Throws errors of S3 (other than a missing upload) and of the file system.
  std::unique_ptr<MultipartSink> makeSink(const std::string& key, const std::string& contentDigest,
                                          std::int64_t objectPartSize, std::int64_t objectBytes);

  /// A bundle's sink and the zone offset its zip dates must be written with.
  struct BundleSink {
    std::unique_ptr<MultipartSink> sink;
    std::chrono::seconds zoneOffset;
  };

  /// `makeSink` for a bundle: a continued upload keeps the zone offset its resume file recorded
  /// (a resume file without one does not fit and is discarded); a fresh one takes `zoneOffset`.
  /// Every save of the resume file records the offset returned.
  BundleSink makeBundleSink(const std::string& key, const std::string& contentDigest, std::int64_t objectPartSize,
                            std::int64_t objectBytes, std::chrono::seconds zoneOffset);

  /// Aborts the key's recorded upload and deletes its resume file. Never fails.
  void discardResume(const std::string& key) noexcept;

  /// Whether S3 still holds every part `state` records (number, size and ETag without quotes).
  /// False when S3 no longer knows the upload; other S3 errors are thrown.
  bool stillInS3(const UploadResumeState& state);

  /// Closes a finished object: deletes its resume file, counts its bytes, reports progress and
  /// returns its record (uploaded now, to the millisecond). Never fails.
  StoredObject finished(const std::string& key, std::int64_t bytes);

  /// Counts `bytes` of the object `key` as done and reports progress with it as the current
  /// object (also for an object found already stored).
  void countDone(const std::string& key, std::int64_t bytes);

  std::int64_t bytesTotal = 0;
  std::int64_t bytesDone = 0;

 private:
  std::optional<ResumeFile> readResume(std::string_view key) const;
  std::unique_ptr<MultipartSink> makeSink(const std::string& key, const std::string& contentDigest,
                                          std::int64_t objectPartSize, std::int64_t objectBytes,
                                          std::optional<std::chrono::seconds>& zoneOffset);

  MultipartUploadService& s3_;
  std::filesystem::path stateDirectory_;
  std::string archiveID_;
  std::int64_t partSize_;
  Progress progress_;
  std::stop_token stop_;
};

}  // namespace zephalt
