#include "ZephaltUI/Store/LocalStore.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/StoreJson.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view settingsFile = "settings.json";
constexpr std::string_view queueFile = "upload-queue.json";
constexpr std::string_view restoresFile = "restores.json";
constexpr std::string_view downloadsFile = "downloads.json";
constexpr std::string_view archivesFolder = "archives";

/// The whole file, or absent when it cannot be read (missing, a folder, no permission) or is no
/// regular file (a pipe or a device would block or never end).
std::optional<std::string> contentsOf(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  try {
    return readFileContents(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

/// The file decoded in the store's form, or `T()` when it is missing or anything in it is wrong.
template <typename T>
T loadStoreFile(const fs::path& path) {
  const auto text = contentsOf(path);
  if (!text) return T();
  try {
    return decodeStoreJson<T>(*text);
  } catch (const std::exception&) {
    return T();
  }
}

fs::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  // Without any home folder the store lives beside the working folder rather than nowhere.
  return fs::current_path();
}

bool endsWithJson(std::string_view name) {
  constexpr std::string_view suffix = ".json";
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

}  // namespace

fs::path LocalStore::defaultDirectory() {
  // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/')
    return fs::path(data) / "Zephalt";
  return homeDirectory() / ".local/share/Zephalt";
}

LocalStore::LocalStore(fs::path directory) : directory_(std::move(directory)) {
  std::error_code ignored;
  fs::create_directories(directory_ / archivesFolder, ignored);
  cachedSettings_ = decodeSettings(contentsOf(directory_ / settingsFile).value_or(""));
  cachedDownloads_ = loadStoreFile<DownloadLog>(directory_ / downloadsFile);
  cachedQueue_ = loadStoreFile<std::vector<QueuedUpload>>(directory_ / queueFile);
  cachedRestores_ = loadStoreFile<std::vector<PendingRestore>>(directory_ / restoresFile);
  loadArchives();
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
    const auto text = contentsOf(directory_ / archivesFolder / name);
    if (!text) continue;
    try {
      auto record = CatalogCodec::decode(*text);
      auto id = record.id;
      cachedArchives_.insert_or_assign(std::move(id), std::make_shared<const ArchiveRecord>(std::move(record)));
    } catch (const std::exception&) {
      // Not a catalog this build can read (another schema version, a bad date, not JSON): skipped.
    }
  }
}

template <typename Encode>
void LocalStore::writeFile(const fs::path& fileName, Encode&& encode) const {
  std::string text;
  try {
    text = encode();
  } catch (const std::exception&) {
    return;  // a text JSON cannot carry: the file keeps its old content
  }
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
