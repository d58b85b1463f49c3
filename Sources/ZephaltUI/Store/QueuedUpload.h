#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/ScanResult.h"
#include "ZephaltCore/Shared.h"
#include "ZephaltCore/SourceKind.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

/// One folder the user confirmed for upload: what the analysis decided about it and the queue's
/// bookkeeping for it. A plain value, kept in "upload-queue.json" of the local store. Made by the
/// analysis with the ten given fields set (designated initializers), the other five at their
/// defaults: `waiting`, no progress, no copied photos, no retry.
struct QueuedUpload {
  /// Where an upload stands. Two states are equal when they are the same case and, for `failed`,
  /// have the same message.
  class State {
   public:
    enum class Case {
      waiting,            ///< queued; starts when it is the first waiting one and nothing uploads
      uploading,          ///< the queue's one running upload (in a file: one running when the app stopped)
      paused,             ///< stopped by the user; waits for Resume
      driveDisconnected,  ///< the folder was missing; waits for it to come back
      failed,             ///< stopped by an error; `message` is the upload's status text
    };

    static State waiting() { return State(Case::waiting, {}); }
    static State uploading() { return State(Case::uploading, {}); }
    static State paused() { return State(Case::paused, {}); }
    static State driveDisconnected() { return State(Case::driveDisconnected, {}); }
    static State failed(std::string message) { return State(Case::failed, std::move(message)); }

    /// A waiting state, as a new record has.
    State() = default;

    Case kind() const { return kind_; }
    /// The failure's message; empty unless `failed`.
    const std::string& message() const { return message_; }

    bool operator==(const State&) const = default;

   private:
    State(Case kind, std::string message) : kind_(kind), message_(std::move(message)) {}
    Case kind_ = Case::waiting;
    std::string message_;  ///< always empty unless `failed`, so defaulted equality is the rule
  };

  std::string archiveID;  ///< the id the archive will be stored under; also this record's identity
  std::string name;       ///< the folder's display name; becomes the archive's name
  std::string rootPath;   ///< absolute path of the folder to upload
  SourceKind sourceKind = SourceKind::regularFolder;
  std::optional<std::string> previousArchiveID;  ///< the earlier archive when only new and changed files go
  // The three large parts are fixed when the folder is confirmed; copies of the record share them.
  Shared<std::vector<ScannedFile>> files;         ///< what goes to cold storage
  std::vector<SkippedFile> skipped;               ///< files left out, with their reasons
  Shared<ArchivePlan> plan;                       ///< bundles and individual files made from `files`
  Shared<std::vector<ScannedFile>> photosToCopy;  ///< photos that go to the Amazon Photos folder instead
  /// Absent until the queue's photo step has run; then the photos copied (maybe none).
  std::optional<std::vector<AmazonPhotosFile>> copiedPhotos;
  Date createdAt{};               ///< when the folder was opened for analysis; becomes the archive's date
  State state;                    ///< where the upload stands
  double progress = 0;            ///< fraction of the upload done, 0 to 1
  std::optional<Date> retryAt;    ///< when the queue starts a failed upload again by itself
  std::optional<int> retryCount;  ///< how many failures have scheduled such a retry

  /// The record's identity: `archiveID`.
  const std::string& id() const { return archiveID; }
  /// `rootPath` as a folder path.
  std::filesystem::path root() const { return rootPath; }

  /// The storage service's job for this record: the scan (root, files, skipped, total of the
  /// files' sizes), plan, id, name, kind, previous id and creation date of the record, the photos
  /// given as `amazonPhotos`, and the record's skipped files followed by `extraSkipped` (the
  /// scan's skipped files stay the record's alone). Changes nothing; never fails.
  UploadJob job(std::vector<AmazonPhotosFile> amazonPhotos, const std::vector<SkippedFile>& extraSkipped) const;

  /// All fifteen fields equal (`progress` by floating-point equality).
  bool operator==(const QueuedUpload&) const = default;
};

/// The JSON form of the state: {"<case>" : {}}, or {"failed" : {"message" : "…"}}. Reading counts
/// only keys that name a case: none or more than one throws `CaseKeyCountError`; the value must
/// be an object, holding "message" as a string for "failed"; other keys inside it are ignored.
void writeJson(JsonWriter& writer, const QueuedUpload::State& state, DateForm form);
template <>
QueuedUpload::State readJson<QueuedUpload::State>(JsonReader& reader, DateForm form);

/// The JSON form of a record (an element of "upload-queue.json"): an object whose keys are the
/// field names; "previousArchiveID", "copiedPhotos", "retryAt" and "retryCount" written only when
/// present and read as absent when missing or null; the other eleven required. The source kind is
/// its name, dates are in `form`, the nested records take their own forms. Keys that are no field
/// are ignored.
void writeJson(JsonWriter& writer, const QueuedUpload& upload, DateForm form);
template <>
QueuedUpload readJson<QueuedUpload>(JsonReader& reader, DateForm form);

}  // namespace zephalt
