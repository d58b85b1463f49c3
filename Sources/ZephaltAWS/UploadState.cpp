#include "ZephaltAWS/UploadState.h"

#include <cstdint>
#include <stdexcept>
#include <unordered_set>

#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/Hashing.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/ZipLayout.h"

namespace zephalt {

namespace fs = std::filesystem;

void writeJson(JsonWriter& writer, const ResumeFile& file, DateForm form) {
  writer.beginObject();
  writer.key("contentDigest");
  writer.string(file.contentDigest);
  writer.key("state");
  writeJson(writer, file.state, form);
  if (file.zoneOffset) {
    writer.key("zoneOffset");
    writer.integer(file.zoneOffset->count());
  }
  writer.endObject();
}

void writeJson(JsonWriter& writer, const DoneFile& file, DateForm form) {
  writer.beginObject();
  writer.key("files");
  writeJson(writer, file.files, form);
  writer.key("object");
  writeJson(writer, file.object, form);
  writer.key("skipped");
  writeJson(writer, file.skipped, form);
  writer.endObject();
}

template <>
ResumeFile readJson<ResumeFile>(JsonReader& reader, DateForm form) {
  ResumeFile file;
  RequiredKeys keys;
  reader.readObject("ResumeFile", [&](std::string_view key) {
    if (key == "contentDigest") {
      file.contentDigest = reader.readString(key);
      keys.found(0);
    } else if (key == "state") {
      file.state = readJson<UploadResumeState>(reader, form);
      keys.found(1);
    } else if (key == "zoneOffset") {
      file.zoneOffset = std::chrono::seconds{reader.readInt64(key)};
    } else {
      reader.skipValue();
    }
  });
  keys.check({"contentDigest", "state"});
  return file;
}

template <>
DoneFile readJson<DoneFile>(JsonReader& reader, DateForm form) {
  DoneFile file;
  RequiredKeys keys;
  reader.readObject("DoneFile", [&](std::string_view key) {
    if (key == "object") {
      file.object = readJson<StoredObject>(reader, form);
      keys.found(0);
    } else if (key == "files") {
      file.files = readJsonArray<CatalogFile>(reader, key, form);
      keys.found(1);
    } else if (key == "skipped") {
      file.skipped = readJsonArray<SkippedFile>(reader, key, form);
      keys.found(2);
    } else {
      reader.skipValue();
    }
  });
  keys.check({"object", "files", "skipped"});
  return file;
}

namespace {

template <typename T>
std::string encode(const T& record) {
  JsonWriter writer(JsonWriter::Style::compact);
  writeJson(writer, record, DateForm::secondsSince2001);
  return writer.takeText();
}

// A file that is missing, unreadable or not the record counts as absent. Only a regular file is
// read: a link in its place is not followed, and a pipe or device neither blocks the open nor
// feeds the reader.
template <typename T>
std::optional<T> decodeFile(const fs::path& path) {
  // The list of parts of the largest object S3 takes stays far below this.
  constexpr std::uint64_t maxStateBytes = std::uint64_t{256} << 20;
  try {
    const std::string text = readRegularFile(path, maxStateBytes, FollowLinks::no);
    JsonReader reader(text);
    T record = readJson<T>(reader, DateForm::secondsSince2001);
    reader.expectEnd();
    return record;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string_view withoutQuotes(std::string_view etag) {
  while (!etag.empty() && etag.front() == '"') etag.remove_prefix(1);
  while (!etag.empty() && etag.back() == '"') etag.remove_suffix(1);
  return etag;
}

}  // namespace

std::string stateFileStem(std::string_view key) { return Hashing::sha256Hex(key).substr(0, 24); }

bool resumeStateFits(const UploadResumeState& state, std::string_view key, std::int64_t partSize,
                     std::int64_t objectBytes) {
  if (state.key != key || state.uploadID.empty() || partSize <= 0 || objectBytes < 0) return false;
  // An empty object is one empty part.
  const std::int64_t partCount = std::max<std::int64_t>(1, (objectBytes + partSize - 1) / partSize);
  if (static_cast<std::int64_t>(state.parts.size()) > partCount) return false;
  for (std::size_t i = 0; i < state.parts.size(); ++i) {
    const auto number = static_cast<std::int64_t>(i) + 1;
    const auto& part = state.parts[i];
    const std::int64_t size = number < partCount ? partSize : objectBytes - (partCount - 1) * partSize;
    if (part.number != number || part.size != size) return false;
  }
  return true;
}

bool doneFileFits(const DoneFile& done, const BundlePlan& bundle, std::string_view key) {
  if (done.object.key != key || done.object.superseded || done.object.deletedAt || done.files.empty()) return false;
  // Entries follow the plan's order, so one pass over the plan finds each and the offset it must
  // have in the zip.
  std::unordered_set<std::string_view> stored;
  std::size_t next = 0;
  std::int64_t offset = 0;
  std::int64_t nameBytes = 0;
  std::int64_t dataBytes = 0;
  for (const auto& entry : done.files) {
    while (next < bundle.files.size() && bundle.files[next].relativePath != entry.relativePath) ++next;
    if (next == bundle.files.size()) return false;
    const ScannedFile& planned = bundle.files[next++];
    const auto* location = std::get_if<StoredLocation::Bundle>(&entry.location.value);
    const auto name = static_cast<std::int64_t>(planned.relativePath.size());
    offset += ZipLayout::localHeaderBytes + name;
    if (!location || location->objectKey != key || location->dataOffset != offset || location->length != planned.size ||
        entry.size != planned.size || entry.modified != planned.modified)
      return false;
    offset += planned.size;
    nameBytes += name;
    dataBytes += planned.size;
    stored.insert(planned.relativePath);
  }
  if (done.object.bytes != ZipLayout::estimatedSize(static_cast<std::int64_t>(done.files.size()), nameBytes, dataBytes))
    return false;
  std::unordered_set<std::string_view> planned;
  for (const auto& file : bundle.files) planned.insert(file.relativePath);
  std::unordered_set<std::string_view> skipped;
  for (const auto& entry : done.skipped)
    if (!planned.contains(entry.relativePath) || stored.contains(entry.relativePath) ||
        !skipped.insert(entry.relativePath).second)
      return false;
  // Nothing of the bundle may go missing from the catalog.
  return stored.size() + skipped.size() == planned.size();
}

bool doneFileFits(const DoneFile& done, const ScannedFile& file, std::string_view key) {
  const CatalogFile expected{file.relativePath, file.size, file.modified, StoredLocation::object(std::string(key))};
  return done.object.key == key && !done.object.superseded && !done.object.deletedAt &&
         done.object.bytes == file.size && done.skipped.empty() && done.files.size() == 1 &&
         done.files.front() == expected;
}

bool isSafeArchiveID(std::string_view archiveID) {
  return !archiveID.empty() && archiveID != "." && archiveID != ".." &&
         archiveID.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

UploadRun::UploadRun(MultipartUploadService& s3, fs::path stateDirectory, std::string archiveID, std::int64_t partSize,
                     Progress progress, std::stop_token stop)
    : s3_(s3),
      stateDirectory_(std::move(stateDirectory)),
      archiveID_(std::move(archiveID)),
      partSize_(partSize),
      progress_(std::move(progress)),
      stop_(std::move(stop)) {
  if (!isSafeArchiveID(archiveID_)) throw std::invalid_argument("archive id is not a safe folder name");
}

fs::path UploadRun::stateFile(const fs::path& stateDirectory, std::string_view archiveID, std::string_view key) {
  return stateDirectory / std::string(archiveID) / (stateFileStem(key) + ".json");
}

fs::path UploadRun::doneFile(const fs::path& stateDirectory, std::string_view archiveID, std::string_view key) {
  return stateDirectory / std::string(archiveID) / ("done-" + stateFileStem(key) + ".json");
}

std::string UploadRun::digest(const std::vector<ScannedFile>& files) const {
  std::string text = "partSize=" + std::to_string(partSize_) + "\n";
  for (const auto& file : files) {
    text += file.relativePath;
    text += '\t';
    text += std::to_string(file.size);
    text += '\t';
    text += CatalogDates::string(file.modified);
    text += '\n';
  }
  return Hashing::sha256Hex(text);
}

void UploadRun::saveDone(const DoneFile& done) const {
  const auto path = doneFile(stateDirectory_, archiveID_, done.object.key);
  fs::create_directories(path.parent_path());
  writeFileAtomically(path, encode(done));
}

std::optional<DoneFile> UploadRun::readDone(std::string_view key) const {
  return decodeFile<DoneFile>(doneFile(stateDirectory_, archiveID_, key));
}

std::optional<ResumeFile> UploadRun::readResume(std::string_view key) const {
  return decodeFile<ResumeFile>(stateFile(stateDirectory_, archiveID_, key));
}

std::unique_ptr<MultipartSink> UploadRun::makeSink(const std::string& key, const std::string& contentDigest,
                                                   std::int64_t objectPartSize, std::int64_t objectBytes) {
  std::optional<std::chrono::seconds> noZone;
  return makeSink(key, contentDigest, objectPartSize, objectBytes, noZone);
}

UploadRun::BundleSink UploadRun::makeBundleSink(const std::string& key, const std::string& contentDigest,
                                                std::int64_t objectPartSize, std::int64_t objectBytes,
                                                std::chrono::seconds zoneOffset) {
  std::optional<std::chrono::seconds> zone = zoneOffset;
  auto sink = makeSink(key, contentDigest, objectPartSize, objectBytes, zone);
  return {std::move(sink), *zone};
}

std::unique_ptr<MultipartSink> UploadRun::makeSink(const std::string& key, const std::string& contentDigest,
                                                   std::int64_t objectPartSize, std::int64_t objectBytes,
                                                   std::optional<std::chrono::seconds>& zoneOffset) {
  std::optional<UploadResumeState> resume;
  auto stored = readResume(key);
  // A record that cannot describe this object is damage, not a reason to touch the upload it
  // names: it counts as absent and the fresh sink's first save replaces it.
  if (stored && stored->contentDigest == contentDigest && stored->state.partSize == objectPartSize &&
      !resumeStateFits(stored->state, key, objectPartSize, objectBytes))
    stored.reset();
  if (stored) {
    // A bundle continues with the zone its first parts were written in; one whose file does not
    // say which cannot be continued consistently.
    if (stored->contentDigest == contentDigest && stored->state.partSize == objectPartSize &&
        stored->zoneOffset.has_value() == zoneOffset.has_value() && stillInS3(stored->state)) {
      resume = std::move(stored->state);
      zoneOffset = stored->zoneOffset;
    } else {
      discardResume(key);
    }
  }
  const auto resumePath = stateFile(stateDirectory_, archiveID_, key);
  fs::create_directories(resumePath.parent_path());

  const std::int64_t doneAtStart = bytesDone;
  const std::int64_t total = bytesTotal;
  auto save = [this, resumePath, contentDigest, key, doneAtStart, total,
               zone = zoneOffset](const UploadResumeState& state) {
    writeFileAtomically(resumePath, encode(ResumeFile{contentDigest, state, zone}));
    if (progress_) progress_({doneAtStart + state.uploadedBytes(), total, key});
    throwIfCancelled(stop_);
  };
  return std::make_unique<MultipartSink>(s3_, key, "DEEP_ARCHIVE", objectPartSize, std::move(resume), std::move(save),
                                         stop_);
}

void UploadRun::discardResume(const std::string& key) noexcept {
  try {
    if (const auto stored = readResume(key)) {
      try {
        s3_.abortMultipart(key, stored->state.uploadID, stop_);
      } catch (const std::exception&) {
        // The bucket's lifecycle rule removes uploads nobody finishes.
      }
    }
    std::error_code ignored;
    fs::remove(stateFile(stateDirectory_, archiveID_, key), ignored);
  } catch (...) {
  }
}

bool UploadRun::stillInS3(const UploadResumeState& state) {
  std::vector<ListedPart> listed;
  try {
    listed = s3_.listParts(state.key, state.uploadID, stop_);
  } catch (const AWSError& error) {
    if (error.code() == "NoSuchUpload") return false;
    throw;
  }
  for (const auto& part : state.parts) {
    const bool held = std::any_of(listed.begin(), listed.end(), [&](const ListedPart& candidate) {
      return candidate.number == part.number && candidate.size == part.size &&
             withoutQuotes(candidate.etag) == withoutQuotes(part.etag);
    });
    if (!held) return false;
  }
  return true;
}

StoredObject UploadRun::finished(const std::string& key, std::int64_t bytes) {
  std::error_code ignored;
  fs::remove(stateFile(stateDirectory_, archiveID_, key), ignored);
  countDone(key, bytes);
  return StoredObject{key, bytes, CatalogDates::truncate(currentDate()), false, std::nullopt};
}

void UploadRun::countDone(const std::string& key, std::int64_t bytes) {
  bytesDone += bytes;
  if (progress_) progress_({bytesDone, bytesTotal, key});
}

}  // namespace zephalt
