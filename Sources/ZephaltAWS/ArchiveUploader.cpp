#include "ZephaltAWS/ArchiveUploader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>

#include "ZephaltAWS/AWSError.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/CostEstimator.h"
#include "ZephaltCore/Encoding.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PathOrder.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltCore/ZipLayout.h"
#include "ZephaltCore/ZipWriter.h"

namespace zephalt {

namespace fs = std::filesystem;

ArchiveUploadError::ArchiveUploadError(Kind kind, std::string key, std::int64_t expected, std::int64_t found)
    : std::runtime_error(kind == Kind::sourceUnavailable    ? "archived folder unavailable"
                         : kind == Kind::verificationFailed ? "verification failed for " + key
                                                            : "existing object of another size: " + key),
      kind_(kind),
      key_(std::move(key)),
      expected_(expected),
      found_(found) {}

ArchiveUploadError ArchiveUploadError::existingObjectMismatch(std::string key, std::int64_t expected,
                                                              std::int64_t found) {
  return {Kind::existingObjectMismatch, std::move(key), expected, found};
}
ArchiveUploadError ArchiveUploadError::verificationFailed(std::string key) {
  return {Kind::verificationFailed, std::move(key), 0, 0};
}
ArchiveUploadError ArchiveUploadError::sourceUnavailable() { return {Kind::sourceUnavailable, {}, 0, 0}; }

std::string S3MultipartUploads::createMultipart(const std::string& key, const std::string& storageClass,
                                                std::stop_token stop) {
  return s3_.createMultipart(key, storageClass, stop);
}
std::string S3MultipartUploads::uploadPart(const std::string& key, const std::string& uploadID, int partNumber,
                                           std::span<const std::uint8_t> body, std::stop_token stop) {
  return s3_.uploadPart(key, uploadID, partNumber, body, stop);
}
void S3MultipartUploads::completeMultipart(const std::string& key, const std::string& uploadID,
                                           const std::vector<UploadedPart>& parts, std::stop_token stop) {
  std::vector<CompletedPart> completed;
  completed.reserve(parts.size());
  for (const auto& part : parts) completed.push_back({part.number, part.etag});
  s3_.completeMultipart(key, uploadID, completed, stop);
}
std::vector<ListedPart> S3MultipartUploads::listParts(const std::string& key, const std::string& uploadID,
                                                      std::stop_token stop) {
  return s3_.listParts(key, uploadID, stop);
}
void S3MultipartUploads::abortMultipart(const std::string& key, const std::string& uploadID, std::stop_token stop) {
  s3_.abortMultipart(key, uploadID, stop);
}

namespace {

/// Counts what the zip writer produces without sending it anywhere.
struct CountingSink final : ByteSink {
  std::int64_t count = 0;
  void write(std::span<const std::uint8_t> bytes) override { count += static_cast<std::int64_t>(bytes.size()); }
};

enum class Check { unchanged, missing, unreadable };

constexpr std::int64_t singleFileReadSize = 8 * 1024 * 1024;

/// Opens the scanned `file` at `path` for reading, as `openRegularFile` does (a pipe or device in
/// its place neither blocks nor feeds the upload). Something other than a regular file there now
/// means the file changed since the scan: `ZipWriteError::fileChanged`. Other failures throw
/// std::system_error.
FileDescriptor openScannedFile(const ScannedFile& file, const fs::path& path) {
  try {
    return openRegularFile(path, FollowLinks::yes);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::invalid_argument || error.code() == std::errc::is_a_directory)
      throw ZipWriteError::fileChanged(file.relativePath);
    throw;
  }
}

/// One call of `ArchiveUploader::upload`: the objects of one plan, one after another.
class UploadPass {
 public:
  UploadPass(const ArchiveUploader& uploader, fs::path root, const std::string& archiveID,
             const ArchiveUploader::Progress& progress, std::stop_token stop)
      : uploader_(uploader),
        multipart_(uploader.s3),
        root_(std::move(root)),
        archiveID_(archiveID),
        stop_(stop),
        run_(multipart_, uploader.stateDirectory, archiveID, uploader.partSize, progress, stop) {}

  ArchiveRecord upload(const ArchivePlan& plan, std::vector<SkippedFile> skipped,
                       const std::function<ArchiveRecord(std::vector<CatalogFile>, std::vector<StoredObject>,
                                                         std::vector<SkippedFile>)>& makeRecord);

 private:
  std::string keyOf(const BundlePlan& bundle) const { return bundleObjectKey(archiveID_, bundle.index); }
  std::string keyOf(const ScannedFile& file) const { return fileObjectKey(archiveID_, file.relativePath); }

  Check check(const ScannedFile& file) const;
  std::vector<ScannedFile> recheck(const std::vector<ScannedFile>& files, std::vector<SkippedFile>& skipped) const;
  ArchivePlan precheck(const ArchivePlan& plan, std::vector<SkippedFile>& skipped) const;
  std::optional<StoredObject> existing(const std::string& key, std::int64_t expected);
  bool storedInDeepArchive(const std::string& key, std::int64_t bytes);
  std::int64_t complete(MultipartSink& sink, const std::string& key, std::int64_t expected);
  template <typename Planned>
  std::optional<DoneFile> reusableDone(const Planned& planned, const std::string& key);
  std::pair<BundleWriteResult, StoredObject> uploadBundleOnce(const BundlePlan& bundle, const std::string& key);
  std::optional<DoneFile> uploadBundle(BundlePlan& bundle, const std::string& key, std::vector<SkippedFile>& skipped);
  StoredObject uploadFile(const ScannedFile& file, const std::string& key);
  StoredObject uploadLargeFile(const ScannedFile& file, const fs::path& path, const std::string& key);

  const ArchiveUploader& uploader_;
  S3MultipartUploads multipart_;
  fs::path root_;
  const std::string& archiveID_;
  std::stop_token stop_;
  UploadRun run_;
};

Check UploadPass::check(const ScannedFile& file) const {
  const auto path = joinRelativePath(root_, file.relativePath);
  if (!path) return Check::unreadable;
  struct stat status {};
  // Whatever keeps the status from being read (the file is gone, a folder on its path was
  // replaced, closed or became a link loop, the path grew too long), the file can no longer be
  // archived from there: it is treated as gone, and the upload goes on without it.
  if (::lstat(path->c_str(), &status) != 0) return Check::missing;
  if (::faccessat(AT_FDCWD, path->c_str(), R_OK, AT_EACCESS) != 0) return Check::unreadable;
  if (status.st_size != file.size || CatalogDates::truncate(modificationDate(status)) != file.modified)
    throw ZipWriteError::fileChanged(file.relativePath);
  return Check::unchanged;
}

std::vector<ScannedFile> UploadPass::recheck(const std::vector<ScannedFile>& files,
                                             std::vector<SkippedFile>& skipped) const {
  std::error_code error;
  if (!fs::is_directory(root_, error)) throw ArchiveUploadError::sourceUnavailable();
  std::vector<ScannedFile> kept;
  kept.reserve(files.size());
  for (const auto& file : files) {
    switch (check(file)) {
      case Check::unchanged:
        kept.push_back(file);
        break;
      case Check::missing:
        skipped.push_back({file.relativePath, SkipReason::vanished});
        break;
      case Check::unreadable:
        skipped.push_back({file.relativePath, SkipReason::unreadable});
        break;
    }
  }
  return kept;
}

std::int64_t sizeOf(const std::vector<ScannedFile>& files) {
  std::int64_t sum = 0;
  for (const auto& file : files) sum += file.size;
  return sum;
}

ArchivePlan UploadPass::precheck(const ArchivePlan& plan, std::vector<SkippedFile>& skipped) const {
  ArchivePlan kept{{}, {}, plan.mode};
  for (const auto& bundle : plan.bundles) {
    auto files = recheck(bundle.files, skipped);
    if (files.empty()) continue;
    const auto bytes = sizeOf(files);
    kept.bundles.push_back({bundle.index, std::move(files), bytes});
  }
  kept.individualFiles = recheck(plan.individualFiles, skipped);
  // The root is checked even when there is nothing left to recheck.
  if (plan.bundles.empty() && plan.individualFiles.empty()) recheck({}, skipped);
  return kept;
}

std::optional<StoredObject> UploadPass::existing(const std::string& key, std::int64_t expected) {
  const auto info = uploader_.s3.headObject(key, stop_);
  if (!info) return std::nullopt;
  if (info->size != expected) throw ArchiveUploadError::existingObjectMismatch(key, expected, info->size);
  return StoredObject{key, expected, CatalogDates::truncate(info->lastModified.value_or(currentDate())), false,
                      std::nullopt};
}

// Whether the bucket holds `key` as the archive needs it: `bytes` long, in Deep Archive.
bool UploadPass::storedInDeepArchive(const std::string& key, std::int64_t bytes) {
  const auto info = uploader_.s3.headObject(key, stop_);
  return info && info->size == bytes && info->storageClass == "DEEP_ARCHIVE";
}

// Completes a multipart upload of `expected` bytes. When S3 completed it but the reply was lost,
// the retried completion finds the upload gone ("NoSuchUpload"), because it has become the
// object: the object itself then shows whether the upload went through.
std::int64_t UploadPass::complete(MultipartSink& sink, const std::string& key, std::int64_t expected) {
  try {
    return sink.finish();
  } catch (const AWSError& error) {
    if (error.code() != "NoSuchUpload" || !storedInDeepArchive(key, expected)) throw;
    return expected;
  }
}

// The done file of a planned object from an earlier call, when it fits the plan and its object is
// still stored as recorded. Anything else is not obeyed: the object is uploaded again (or found
// already stored with its planned size), and the catalog takes its files from this call.
template <typename Planned>
std::optional<DoneFile> UploadPass::reusableDone(const Planned& planned, const std::string& key) {
  auto done = run_.readDone(key);
  if (!done || !doneFileFits(*done, planned, key) || !storedInDeepArchive(key, done->object.bytes)) return std::nullopt;
  return done;
}

std::pair<BundleWriteResult, StoredObject> UploadPass::uploadBundleOnce(const BundlePlan& bundle,
                                                                        const std::string& key) {
  std::int64_t nameBytes = 0;
  for (const auto& file : bundle.files) nameBytes += static_cast<std::int64_t>(file.relativePath.size());
  const auto expected =
      ZipLayout::estimatedSize(static_cast<std::int64_t>(bundle.files.size()), nameBytes, bundle.dataBytes);

  if (auto stored = existing(key, expected)) {
    // Replay the zip without sending it, so the catalog's offsets and CRC-32s are exact and a
    // file that changed since still fails.
    CountingSink counter;
    auto result = writeBundle(bundle, root_, counter, true, stop_);
    run_.countDone(stored->key, stored->bytes);
    return {std::move(result), *stored};
  }
  // Zip dates are local time: the bundle keeps the zone offset it was started with, so parts sent
  // after a change of zone agree with those sent before it.
  auto [sink, zoneOffset] =
      run_.makeBundleSink(key, run_.digest(bundle.files), partSizeForObject(expected, uploader_.partSize), expected,
                          TimeZone::local().offset(currentDate()));
  auto result = writeBundle(bundle, root_, *sink, true, TimeZone::fixed(zoneOffset), stop_);
  const auto bytes = complete(*sink, key, result.totalBytes);
  return {std::move(result), run_.finished(key, bytes)};
}

std::optional<DoneFile> UploadPass::uploadBundle(BundlePlan& bundle, const std::string& key,
                                                 std::vector<SkippedFile>& skipped) {
  for (int attempt = 0;; ++attempt) {
    const auto sum = sizeOf(bundle.files);
    bundle.dataBytes = sum;
    if (bundle.files.empty()) return std::nullopt;
    try {
      auto [result, object] = uploadBundleOnce(bundle, key);
      // One look-up per entry: a bundle may hold tens of thousands of files.
      std::unordered_map<std::string_view, Date> modified;
      modified.reserve(bundle.files.size());
      for (const auto& file : bundle.files) modified.emplace(file.relativePath, file.modified);
      DoneFile done{std::move(object), {}, {}};
      done.files.reserve(result.entries.size());
      for (const auto& entry : result.entries) {
        const auto file = modified.find(entry.relativePath);
        done.files.push_back({entry.relativePath, entry.length, file != modified.end() ? file->second : Date{},
                              StoredLocation::bundle(key, entry.dataOffset, entry.length, entry.crc32)});
      }
      return done;
    } catch (const ZipWriteError& error) {
      if (error.kind() != ZipWriteError::Kind::fileUnavailable) throw;
      // The zip's bytes after the lost file will differ: its stored parts are of no use.
      run_.discardResume(key);
      if (attempt == 2) throw;
      bundle.files = recheck(bundle.files, skipped);
    }
  }
}

StoredObject UploadPass::uploadFile(const ScannedFile& file, const std::string& key) {
  if (auto stored = existing(key, file.size)) {
    run_.countDone(stored->key, stored->bytes);
    return *stored;
  }
  const auto path = joinRelativePath(root_, file.relativePath);
  if (!path) throw ZipWriteError::fileChanged(file.relativePath);
  if (file.size > uploader_.partSize) return uploadLargeFile(file, *path, key);

  std::string content;
  try {
    // One byte more than scanned is enough to tell that it grew.
    content = readAll(openScannedFile(file, *path).get(), "cannot read " + path->string(),
                      static_cast<std::size_t>(file.size));
  } catch (const std::system_error& error) {
    if (error.code() != std::errc::file_too_large) throw;
    throw ZipWriteError::fileChanged(file.relativePath);
  }
  if (static_cast<std::int64_t>(content.size()) != file.size || check(file) != Check::unchanged)
    throw ZipWriteError::fileChanged(file.relativePath);
  try {
    uploader_.s3.putObject(key, asBytes(content), "DEEP_ARCHIVE", std::nullopt, stop_);
  } catch (const AWSError& error) {
    // S3 stored it but the reply was lost: the retried PUT meets its own object ("If-None-Match").
    if (error.code() != "PreconditionFailed" || !storedInDeepArchive(key, file.size)) throw;
  }
  return run_.finished(key, file.size);
}

StoredObject UploadPass::uploadLargeFile(const ScannedFile& file, const fs::path& path, const std::string& key) {
  const auto partSize = partSizeForObject(file.size, uploader_.partSize);
  auto sink = run_.makeSink(key, run_.digest({file}), partSize, file.size);
  {
    const FileDescriptor fd = openScannedFile(file, path);
    if (::lseek(fd.get(), sink->resumeOffset(), SEEK_SET) < 0)
      throw std::system_error(errno, std::generic_category(), "cannot seek in " + path.string());
    sink->skipResumedBytes();
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(partSize, singleFileReadSize)));
    for (;;) {
      const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "cannot read " + path.string());
      }
      if (got == 0) break;
      sink->write(std::span(buffer).first(static_cast<std::size_t>(got)));
    }
  }
  bool unchanged = false;
  try {
    unchanged = check(file) == Check::unchanged;
  } catch (const std::exception&) {
    unchanged = false;  // any doubt about the file after sending it counts as a change
  }
  if (!unchanged) {
    run_.discardResume(key);
    throw ZipWriteError::fileChanged(file.relativePath);
  }
  return run_.finished(key, complete(*sink, key, file.size));
}

ArchiveRecord UploadPass::upload(const ArchivePlan& plan, std::vector<SkippedFile> skipped,
                                 const std::function<ArchiveRecord(std::vector<CatalogFile>, std::vector<StoredObject>,
                                                                   std::vector<SkippedFile>)>& makeRecord) {
  // 1–2. Done files of earlier calls that fit the plan and whose objects are still stored as
  // recorded (verified here, once), and what is left to do.
  std::map<std::string, DoneFile> done;
  ArchivePlan pending{{}, {}, plan.mode};
  for (const auto& bundle : plan.bundles) {
    const auto key = keyOf(bundle);
    if (auto file = reusableDone(bundle, key))
      done.emplace(key, std::move(*file));
    else
      pending.bundles.push_back(bundle);
  }
  for (const auto& file : plan.individualFiles) {
    const auto key = keyOf(file);
    if (auto record = reusableDone(file, key))
      done.emplace(key, std::move(*record));
    else
      pending.individualFiles.push_back(file);
  }
  std::set<std::string> verified;
  for (const auto& [key, file] : done) verified.insert(key);

  // 3–4. Pre-check and totals.
  pending = precheck(pending, skipped);
  std::int64_t doneBytes = 0;
  for (const auto& [key, file] : done) doneBytes += file.object.bytes;
  std::int64_t pendingBytes = 0;
  for (const auto& object : objects(pending, archiveID_)) pendingBytes += object.bytes;
  run_.bytesTotal = doneBytes + pendingBytes;
  run_.bytesDone = doneBytes;

  // 5. Bundles.
  for (auto& bundle : pending.bundles) {
    throwIfCancelled(stop_);
    const auto key = keyOf(bundle);
    bundle.files = recheck(bundle.files, skipped);
    auto record = uploadBundle(bundle, key, skipped);
    if (!record) continue;
    // The done file keeps every file of its bundle that this call left out.
    std::set<std::string> stored;
    for (const auto& file : record->files) stored.insert(file.relativePath);
    std::set<std::string> planned;
    for (const auto& original : plan.bundles)
      if (original.index == bundle.index)
        for (const auto& file : original.files) planned.insert(file.relativePath);
    for (const auto& entry : skipped)
      if (planned.contains(entry.relativePath) && !stored.contains(entry.relativePath))
        record->skipped.push_back(entry);
    run_.saveDone(*record);
    done.insert_or_assign(key, std::move(*record));
  }

  // 6. Single files.
  for (const auto& file : pending.individualFiles) {
    throwIfCancelled(stop_);
    const auto kept = recheck({file}, skipped);
    if (kept.empty()) continue;
    const auto key = keyOf(file);
    DoneFile record{
        uploadFile(file, key), {{file.relativePath, file.size, file.modified, StoredLocation::object(key)}}, {}};
    run_.saveDone(record);
    done.insert_or_assign(key, std::move(record));
  }

  // 7–8. Collect in plan order and verify every object in the bucket.
  std::vector<const DoneFile*> collected;
  for (const auto& bundle : plan.bundles)
    if (const auto found = done.find(keyOf(bundle)); found != done.end()) collected.push_back(&found->second);
  for (const auto& file : plan.individualFiles)
    if (const auto found = done.find(keyOf(file)); found != done.end()) collected.push_back(&found->second);
  std::vector<StoredObject> stored;
  for (const auto* record : collected) {
    if (!verified.contains(record->object.key) && !storedInDeepArchive(record->object.key, record->object.bytes))
      throw ArchiveUploadError::verificationFailed(record->object.key);
    stored.push_back(record->object);
  }

  // 9. Catalog contents.
  std::vector<SkippedFile> allSkipped;
  std::set<std::string> seen;
  auto addSkipped = [&](const SkippedFile& entry) {
    if (seen.insert(pathSortKey(entry.relativePath)).second) allSkipped.push_back(entry);
  };
  for (const auto& entry : skipped) addSkipped(entry);
  for (const auto* record : collected)
    for (const auto& entry : record->skipped) addSkipped(entry);
  sortByPath(allSkipped, [](const SkippedFile& f) -> const std::string& { return f.relativePath; });
  std::vector<CatalogFile> files;
  for (const auto* record : collected) files.insert(files.end(), record->files.begin(), record->files.end());
  sortByPath(files, [](const CatalogFile& f) -> const std::string& { return f.relativePath; });

  // 10–11. Store the catalog once; one stored by an earlier call wins.
  auto record = makeRecord(std::move(files), std::move(stored), std::move(allSkipped));
  const std::string encoded = CatalogCodec::encode(record);
  const std::string catalogKey = "catalog/" + archiveID_ + ".json";
  try {
    uploader_.s3.putObject(catalogKey, asBytes(encoded), "STANDARD", std::string("application/json"), stop_);
  } catch (const AWSError& error) {
    if (error.code() != "PreconditionFailed") throw;
    record = CatalogCodec::decode(uploader_.s3.getObject(catalogKey, std::nullopt, stop_));
  }

  // 12. The state folder is no longer needed.
  std::error_code ignored;
  fs::remove_all(run_.folder(), ignored);
  return record;
}

}  // namespace

ArchiveRecord ArchiveUploader::upload(const ScanResult& scan, const ArchivePlan& plan, const std::string& archiveID,
                                      const std::string& name, SourceKind sourceKind,
                                      const std::optional<std::string>& previousArchiveID,
                                      const std::vector<AmazonPhotosFile>& amazonPhotos,
                                      const std::vector<SkippedFile>& skipped, Date createdAt, const Progress& progress,
                                      std::stop_token stop) const {
  if (!isSafeArchiveID(archiveID)) throw std::invalid_argument("archive id is not a safe folder name");
  UploadPass pass(*this, scan.root, archiveID, progress, stop);
  auto makeRecord = [&](std::vector<CatalogFile> files, std::vector<StoredObject> objects,
                        std::vector<SkippedFile> skippedFiles) {
    ArchiveRecord record;
    record.schemaVersion = 1;
    record.id = archiveID;
    record.name = name;
    record.sourcePath = scan.root.string();
    record.sourceKind = sourceKind;
    record.mode = plan.mode;
    record.createdAt = CatalogDates::truncate(createdAt);
    record.status = ArchiveStatus::complete;
    record.previousArchiveID = previousArchiveID;
    record.files = std::move(files);
    record.objects = std::move(objects);
    record.skipped = std::move(skippedFiles);
    record.amazonPhotos = amazonPhotos;
    return record;
  };
  return pass.upload(plan, skipped, makeRecord);
}

}  // namespace zephalt
