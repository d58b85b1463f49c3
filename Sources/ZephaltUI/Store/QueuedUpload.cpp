/*
 * Rebuilds an upload job from a queued upload, and gives the upload and its state their JSON form.
 * The upload's fields are described once in a member table that is shared by the writer and the
 * reader. The state is an object with a single key naming its case, built by the one-case helpers.
 * That object has a "message" field only for the failed case. caseNames links each case to its
 * text in both directions.
 */
#include "ZephaltUI/Store/QueuedUpload.h"

#include <optional>
#include <tuple>

#include "ZephaltUI/Services/OneCaseJson.h"

namespace zephalt {

// Scan totalBytes is the sum of the stored file sizes, so files of 10 and 30 bytes give 40. The
// job's skipped list is the stored one followed by extraSkipped, while the scan keeps only the
// stored one.
UploadJob QueuedUpload::job(std::vector<AmazonPhotosFile> amazonPhotos,
                            const std::vector<SkippedFile>& extraSkipped) const {
  UploadJob job;
  job.scan.root = root();
  job.scan.files = files;
  job.scan.skipped = skipped;
  for (const auto& file : files) job.scan.totalBytes += file.size;
  job.plan = plan;
  job.archiveID = archiveID;
  job.name = name;
  job.sourceKind = sourceKind;
  job.previousArchiveID = previousArchiveID;
  job.amazonPhotos = std::move(amazonPhotos);
  job.skipped = skipped;
  job.skipped.insert(job.skipped.end(), extraSkipped.begin(), extraSkipped.end());
  job.createdAt = createdAt;
  return job;
}

namespace {

using Case = QueuedUpload::State::Case;

constexpr std::pair<Case, std::string_view> caseNames[] = {
    {Case::waiting, "waiting"}, {Case::uploading, "uploading"},
    {Case::paused, "paused"},   {Case::driveDisconnected, "driveDisconnected"},
    {Case::failed, "failed"},
};

// Falls back to "waiting" for a case missing from the table.
std::string_view nameOf(Case kind) {
  for (const auto& [known, name] : caseNames)
    if (known == kind) return name;
  return "waiting";
}

// Gives nullopt for any text outside the table, which is how the reader rejects an unknown case
// key.
std::optional<Case> caseNamed(std::string_view name) {
  for (const auto& [known, text] : caseNames)
    if (text == name) return known;
  return std::nullopt;
}

// The message is used only by the failed case. The final return covers a value outside the enum's
// listed cases.
QueuedUpload::State stateOf(Case kind, std::string message) {
  switch (kind) {
    case Case::waiting:
      return QueuedUpload::State::waiting();
    case Case::uploading:
      return QueuedUpload::State::uploading();
    case Case::paused:
      return QueuedUpload::State::paused();
    case Case::driveDisconnected:
      return QueuedUpload::State::driveDisconnected();
    case Case::failed:
      return QueuedUpload::State::failed(std::move(message));
  }
  return QueuedUpload::State::waiting();
}

// copiedPhotos, previousArchiveID, retryAt and retryCount may be absent. sourceKind text goes
// through sourceKindFromString.
constexpr auto queuedUploadMembers = std::tuple{
    jsonMember("archiveID", &QueuedUpload::archiveID),
    optionalJsonMember("copiedPhotos", &QueuedUpload::copiedPhotos),
    jsonMember("createdAt", &QueuedUpload::createdAt),
    jsonMember("files", &QueuedUpload::files),
    jsonMember("name", &QueuedUpload::name),
    jsonMember("photosToCopy", &QueuedUpload::photosToCopy),
    jsonMember("plan", &QueuedUpload::plan),
    optionalJsonMember("previousArchiveID", &QueuedUpload::previousArchiveID),
    jsonMember("progress", &QueuedUpload::progress),
    optionalJsonMember("retryAt", &QueuedUpload::retryAt),
    optionalJsonMember("retryCount", &QueuedUpload::retryCount),
    jsonMember("rootPath", &QueuedUpload::rootPath),
    jsonMember("skipped", &QueuedUpload::skipped),
    enumJsonMember("sourceKind", &QueuedUpload::sourceKind, sourceKindFromString, "unknown source kind"),
    jsonMember("state", &QueuedUpload::state),
};

}  // namespace

void writeJson(JsonWriter& writer, const QueuedUpload::State& state, DateForm) {
  writeOneCaseObject(writer, nameOf(state.kind()), [&](JsonWriter& fields) {
    // Only a failed state carries a field; every other case writes an empty body.
    if (state.kind() != Case::failed) return;
    fields.key("message");
    fields.string(state.message());
  });
}

template <>
QueuedUpload::State readJson<QueuedUpload::State>(JsonReader& reader, DateForm) {
  std::optional<QueuedUpload::State> state;
  const auto isCase = [](std::string_view key) { return caseNamed(key).has_value(); };
  readOneCaseObject(reader, "state", isCase, [&](std::string_view key) {
    const auto kind = caseNamed(key);
    std::optional<std::string> message;
    readCaseFields(reader, key, [&](std::string_view field) {
      // Only the message of a failed state is taken here. Returning false hands any other field
      // back to readCaseFields.
      if (*kind != Case::failed || field != "message") return false;
      message = reader.readString(field);
      return true;
    });
    // A failed state without its message is rejected instead of getting an empty one.
    if (*kind == Case::failed && !message) throw JsonShapeError("message", "missing");
    state = stateOf(*kind, message.value_or(""));
  });
  return *state;
}

void writeJson(JsonWriter& writer, const QueuedUpload& upload, DateForm form) {
  writeJsonMembers(writer, upload, form, queuedUploadMembers);
}

template <>
QueuedUpload readJson<QueuedUpload>(JsonReader& reader, DateForm form) {
  return readJsonMembers<QueuedUpload>(reader, "queued upload", form, queuedUploadMembers);
}

}  // namespace zephalt
