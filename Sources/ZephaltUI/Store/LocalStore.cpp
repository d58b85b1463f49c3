#include "ZephaltUI/Store/LocalStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltUI/Store/StoreJson.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view settingsFile = "settings.json";
constexpr std::string_view queueFile = "upload-queue.json";
constexpr std::string_view restoresFile = "restores.json";
constexpr std::string_view downloadsFile = "downloads.json";
constexpr std::string_view archivesFolder = "archives";

/// Larger than any file the store writes (a catalog of millions of files stays far below it), so
/// only a file that is not the store's own reaches it.
constexpr std::uint64_t maxStoreFileBytes = std::uint64_t{1} << 30;

/// The content of one of the store's own files, or absent when nothing is there. Throws
/// std::system_error when something is there that cannot be read as one (a folder, a pipe or a
/// device, a link, no permission, a file over `maxStoreFileBytes`).
std::optional<std::string> storeFileContents(const fs::path& path) {
  try {
    return readRegularFile(path, maxStoreFileBytes, FollowLinks::no);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::no_such_file_or_directory) return std::nullopt;
    throw;
  }
}

/// A UTC time for a file name: "20240305T140709Z".
std::string fileNameTime(Date date) {
  std::string text = iso8601Seconds(date);
  std::erase_if(text, [](char c) { return c == '-' || c == ':'; });
  return text;
}

fs::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  // Without any home folder the store lives beside the working folder rather than nowhere.
  return fs::current_path();
}

bool endsWithJson(std::string_view name) { return name.ends_with(".json"); }

bool isTopLevelStoreFile(std::string_view name) {
  return name == settingsFile || name == queueFile || name == restoresFile || name == downloadsFile;
}

/// Deletes the regular files in `folder` whose names `atomicWriteTarget` reads as a temporary
/// file made for a name that `isOurs` accepts. Failures are ignored.
template <typename IsOurs>
void removeTemporariesIn(const fs::path& folder, IsOurs isOurs) {
  DirectoryHandle listing = listDirectory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return;
  const int fd = ::dirfd(listing.get());
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(listing.get())) {
    const auto target = atomicWriteTarget(entry->d_name);
    if (target && isOurs(*target)) leftovers.emplace_back(entry->d_name);
  }
  for (const auto& name : leftovers) {
    struct stat status {};
    if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
      ::unlinkat(fd, name.c_str(), 0);
  }
}

}  // namespace

fs::path LocalStore::defaultDirectory() {
  // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/')
    return fs::path(data) / "Zephalt";
  return homeDirectory() / ".local/share/Zephalt";
}

LocalStore::LocalStore(fs::path directory, ActivityLog& log) : directory_(std::move(directory)), log_(log) {
  std::error_code ignored;
  fs::create_directories(directory_ / archivesFolder, ignored);
  removeLeftoverTemporaries();
  cachedSettings_ = load<AppSettings>(settingsFile, decodeSettingsOrThrow);
  cachedDownloads_ = load<DownloadLog>(downloadsFile, decodeStoreJson<DownloadLog>);
  cachedQueue_ = load<std::vector<QueuedUpload>>(queueFile, decodeStoreJson<std::vector<QueuedUpload>>);
  cachedRestores_ = load<std::vector<PendingRestore>>(restoresFile, decodeStoreJson<std::vector<PendingRestore>>);
  loadArchives();
}

void LocalStore::removeLeftoverTemporaries() const {
  removeTemporariesIn(directory_, isTopLevelStoreFile);
  removeTemporariesIn(directory_ / archivesFolder, endsWithJson);
}

template <typename T, typename Decode>
T LocalStore::load(const fs::path& fileName, Decode&& decode) {
  try {
    const auto text = storeFileContents(directory_ / fileName);
    return text ? T(decode(*text)) : T();
  } catch (const std::exception&) {
    unreadable_.insert(fileName);
    return T();
  }
}

void LocalStore::loadArchives() {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entries(directory_ / archivesFolder, error), end; !error && entries != end;
       entries.increment(error)) {
    auto name = entries->path().filename().string();
    if (endsWithJson(name)) names.push_back(std::move(name));
  }
  // Name order, so which of two files holding the same id wins does not depend on the file system.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    // Not a catalog this build can read (another schema version, a bad date, not JSON, not a
    // file): skipped, and set aside before a record saved under the same name would replace it.
    auto record = load<std::optional<ArchiveRecord>>(fs::path(archivesFolder) / name,
                                                     [](std::string_view text) { return CatalogCodec::decode(text); });
    if (!record) continue;
    auto id = record->id;
    cachedArchives_.insert_or_assign(std::move(id), std::make_shared<const ArchiveRecord>(std::move(*record)));
  }
}

bool LocalStore::setAsideIfUnreadable(const fs::path& fileName) {
  const auto found = unreadable_.find(fileName);
  if (found == unreadable_.end()) return true;
  const fs::path original = directory_ / fileName;
  const std::string time = fileNameTime(currentDate());
  // Another start within the same second may have set a file of this name aside already.
  constexpr int attempts = 100;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    fs::path aside = original;
    aside += ".unreadable-" + time + (attempt == 1 ? "" : "-" + std::to_string(attempt));
    try {
      if (moveWithoutReplacing(original, aside) == MoveOutcome::targetExists) continue;
    } catch (const std::system_error& error) {
      if (error.code() != std::errc::no_such_file_or_directory) return false;
      unreadable_.erase(found);  // gone meanwhile: nothing left to keep
      return true;
    }
    fs::path asideName = fileName.parent_path() / aside.filename();
    log_.write("local store: could not read " + fileName.string() + "; kept it as " + asideName.string());
    unreadable_.erase(found);
    return true;
  }
  return false;
}

template <typename Encode>
void LocalStore::writeFile(const fs::path& fileName, Encode&& encode) {
  std::string text;
  try {
    text = encode();
  } catch (const std::exception&) {
    return;  // a text JSON cannot carry: the file keeps its old content
  }
  if (!setAsideIfUnreadable(fileName)) return;
  try {
    writeFileAtomically(directory_ / fileName, text);
  } catch (const std::exception&) {
    // A full disk, a removed folder or no permission: the old content stays, the cache holds the
    // new value for the rest of the run, and the next assignment tries again.
  }
}

AppSettings LocalStore::settings() const {
  std::lock_guard guard(lock_);
  return cachedSettings_;
}

void LocalStore::setSettings(const AppSettings& settings) {
  std::lock_guard guard(lock_);
  cachedSettings_ = settings;
  writeFile(settingsFile, [&] { return encodeSettings(cachedSettings_); });
}

std::vector<QueuedUpload> LocalStore::uploadQueue() const {
  std::lock_guard guard(lock_);
  return cachedQueue_;
}

void LocalStore::setUploadQueue(std::vector<QueuedUpload> queue) {
  std::lock_guard guard(lock_);
  cachedQueue_ = std::move(queue);
  writeFile(queueFile, [&] { return encodeStoreJson(cachedQueue_); });
}

std::vector<PendingRestore> LocalStore::pendingRestores() const {
  std::lock_guard guard(lock_);
  return cachedRestores_;
}

void LocalStore::setPendingRestores(std::vector<PendingRestore> restores) {
  std::lock_guard guard(lock_);
  cachedRestores_ = std::move(restores);
  writeFile(restoresFile, [&] { return encodeStoreJson(cachedRestores_); });
}

DownloadLog LocalStore::downloadLog() const {
  std::lock_guard guard(lock_);
  return cachedDownloads_;
}

void LocalStore::setDownloadLog(DownloadLog log) {
  std::lock_guard guard(lock_);
  cachedDownloads_ = std::move(log);
  writeFile(downloadsFile, [&] { return encodeStoreJson(cachedDownloads_); });
}

std::vector<ArchiveRecord> LocalStore::archives() const {
  std::vector<ArchiveRecord> records;
  const auto shared = sharedArchives();
  records.reserve(shared.size());
  for (const auto& record : shared) records.push_back(*record);
  return records;
}

std::vector<std::shared_ptr<const ArchiveRecord>> LocalStore::sharedArchives() const {
  std::vector<std::shared_ptr<const ArchiveRecord>> records;
  {
    std::lock_guard guard(lock_);
    records.reserve(cachedArchives_.size());
    for (const auto& [id, record] : cachedArchives_) records.push_back(record);
  }
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->id < b->id;
  });
  return records;
}

void LocalStore::save(ArchiveRecord record) {
  std::string id = record.id;
  std::string name = id;
  std::replace(name.begin(), name.end(), '/', '_');
  name += ".json";
  std::lock_guard guard(lock_);
  // A new record in place of the old one: snapshots handed out earlier keep what they had.
  const auto& kept =
      cachedArchives_.insert_or_assign(std::move(id), std::make_shared<const ArchiveRecord>(std::move(record)))
          .first->second;
  writeFile(fs::path(archivesFolder) / name, [&] { return CatalogCodec::encode(*kept); });
}

}  // namespace zephalt
