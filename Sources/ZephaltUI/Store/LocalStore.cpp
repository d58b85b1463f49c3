#include "ZephaltUI/Store/LocalStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <variant>

#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltUI/Services/Services.h"
#include "ZephaltUI/Store/StoreJson.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view settingsFile = "settings.json";
constexpr std::string_view queueFile = "upload-queue.json";
constexpr std::string_view restoresFile = "restores.json";
constexpr std::string_view downloadsFile = "downloads.json";
constexpr std::string_view archivesFolder = "archives";

/// The content of one of the store's own files, or absent when nothing is there. Any size: the
/// store reads back whatever it wrote, and the regular-file open keeps pipes, devices and links
/// out. Throws std::system_error when something is there that cannot be read as one.
std::optional<std::string> storeFileContents(const fs::path& path) {
  try {
    return readRegularFile(path, std::numeric_limits<std::uint64_t>::max(), FollowLinks::no);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::no_such_file_or_directory) return std::nullopt;
    throw;
  }
}

/// Whether opening a store file failed because what is there is no regular file of its own: a
/// folder, a pipe or a device, a link (refused, not followed), a socket.
bool isNoRegularFile(const std::error_code& code) {
  return code == std::errc::is_a_directory || code == std::errc::invalid_argument ||
         code == std::errc::too_many_symbolic_link_levels || code == std::errc::no_such_device_or_address;
}

/// Why a store file gave no value.
struct ReadFailure {
  /// Its bytes were read and do not decode, or it is no regular file: it is damaged for good.
  bool damaged = false;
  /// Why, for a person.
  std::string reason;
};

/// The file decoded with `decode`; `T()` when it is missing, a failure when it cannot be read or
/// decoded.
template <typename T, typename Decode>
std::variant<T, ReadFailure> readStoreFile(const fs::path& path, Decode& decode) {
  std::optional<std::string> text;
  try {
    text = storeFileContents(path);
  } catch (const std::system_error& error) {
    return ReadFailure{isNoRegularFile(error.code()), error.code().message()};
  } catch (const std::bad_alloc&) {
    return ReadFailure{false, "out of memory"};
  }
  if (!text) return T();
  try {
    return T(decode(*text));
  } catch (const std::bad_alloc&) {
    return ReadFailure{false, "out of memory"};
  } catch (const std::exception& error) {
    return ReadFailure{true, error.what()};
  }
}

/// Whether a failure to write a store file is one that no retry can mend: a name the file system
/// cannot hold, something in the file's place that cannot be replaced or moved away, a file
/// larger than the file system takes. A busy file (EBUSY: another program, an indexer or a virus
/// scanner holding it on a network share) is let go sooner or later, so it is retried.
bool isLasting(const std::error_code& code) {
  return code == std::errc::filename_too_long || code == std::errc::is_a_directory ||
         code == std::errc::invalid_argument || code == std::errc::too_many_symbolic_link_levels ||
         code == std::errc::cross_device_link || code == std::errc::file_too_large;
}

/// Room the store leaves on a file system beyond a file's own size before it writes there again
/// after running out of space: the file system's own bookkeeping, and a little for the programs
/// that were waiting for the same space.
constexpr std::uint64_t spareBytes = 1 << 20;

/// Whether the file system of `folder` has room for a file of `bytes` and the spare; `true`
/// when that cannot be told.
bool hasRoomIn(const fs::path& folder, std::size_t bytes) {
  const auto available = freeSpaceOfNearestExistingFolder(folder);
  return !available || static_cast<std::uint64_t>(*available) >= bytes + spareBytes;
}

/// Makes `folder` (and the folders above it) when nothing is there: a store folder removed while
/// the app runs. Returns whether it made it. Throws std::system_error when it cannot; something
/// else in its place is left for the write to report.
bool makeFolderIfMissing(const fs::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0 || errno != ENOENT) return false;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw std::system_error(error, "cannot make " + folder.string());
  return true;
}

/// `items` as a list for a person: "a, b and c", each item as `describe` gives it.
template <typename Item, typename Describe>
std::string listed(const std::vector<Item>& items, Describe describe) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += describe(items[i]);
  }
  return text;
}

/// The positions of `names` (files in `folder`), the largest file first, so that threads sharing
/// them out finish close together.
std::vector<std::size_t> largestFirst(const fs::path& folder, const std::vector<std::string>& names) {
  std::vector<std::pair<std::uintmax_t, std::size_t>> sized;
  for (std::size_t index = 0; index < names.size(); ++index) {
    std::error_code error;
    const auto size = fs::file_size(folder / names[index], error);
    sized.emplace_back(error ? 0 : size, index);
  }
  std::sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::size_t> order;
  for (const auto& [size, index] : sized) order.push_back(index);
  return order;
}

/// Runs `work(index)` for every index of `order`, in that order, on up to four threads.
template <typename Work>
void forEachConcurrently(const std::vector<std::size_t>& order, Work work) {
  std::atomic<std::size_t> next = 0;
  const auto share = [&] {
    for (std::size_t taken; (taken = next++) < order.size();) work(order[taken]);
  };
  const std::size_t threads =
      std::min<std::size_t>({4, order.size(), std::max(1u, std::thread::hardware_concurrency())});
  std::vector<std::jthread> helpers;
  for (std::size_t thread = 1; thread < threads; ++thread) helpers.emplace_back(share);
  share();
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

LocalStore::LocalStore(fs::path directory, ActivityLog& log, std::shared_ptr<Notifier> notifier,
                       StoreWriter::Backoff backoff)
    : directory_(std::move(directory)),
      log_(log),
      notifier_(std::move(notifier)),
      writer_([this](const fs::path& fileName, const std::string& text) { writeOnWriterThread(fileName, text); },
              writerReports(), backoff,
              [this](const fs::path& fileName, std::size_t bytes) {
                return hasRoomIn((directory_ / fileName).parent_path(), bytes);
              }) {
  std::error_code ignored;
  fs::create_directories(directory_ / archivesFolder, ignored);
  removeLeftoverTemporaries();
  // The catalogs are most of what there is to read: threads of their own decode them while this
  // one reads the other files (the queue can be as large as the largest catalog).
  std::future<void> catalogs = std::async(std::launch::async, [this] { loadArchives(); });
  cachedSettings_ = load<AppSettings>(settingsFile, decodeSettingsOrThrow);
  cachedDownloads_ = load<DownloadLog>(downloadsFile, decodeStoreJson<DownloadLog>);
  cachedQueue_ = load<std::vector<QueuedUpload>>(queueFile, decodeStoreJson<std::vector<QueuedUpload>>);
  cachedRestores_ = load<std::vector<PendingRestore>>(restoresFile, decodeStoreJson<std::vector<PendingRestore>>);
  catalogs.get();
  tellAboutFilesLeftAlone();
}

void LocalStore::removeLeftoverTemporaries() const {
  removeTemporariesIn(directory_, isTopLevelStoreFile);
  removeTemporariesIn(directory_ / archivesFolder, endsWithJson);
}

template <typename T, typename Decode>
T LocalStore::load(const fs::path& fileName, Decode&& decode) {
  auto value = readStoreFile<T>(directory_ / fileName, decode);
  // Too many open files, an I/O error, no memory: that may pass at once.
  if (const auto* failure = std::get_if<ReadFailure>(&value); failure != nullptr && !failure->damaged)
    value = readStoreFile<T>(directory_ / fileName, decode);
  if (auto* read = std::get_if<T>(&value)) return std::move(*read);
  const auto& failure = std::get<ReadFailure>(value);
  // An open that fails for want of descriptors cannot tell a missing file: asking for the name
  // needs none. A missing file has nothing to keep.
  std::error_code ignored;
  if (!failure.damaged && fs::symlink_status(directory_ / fileName, ignored).type() == fs::file_type::not_found)
    return T();
  if (failure.damaged) {
    std::lock_guard guard(lock_);
    unreadable_.insert(fileName);
  } else {
    // Nothing says the file is bad: it stays exactly as it is for the next start to read.
    {
      std::lock_guard guard(lock_);
      leftAlone_.insert(fileName);
      unreadAtStart_.emplace_back(fileName, failure.reason);
    }
    log_.write("local store: could not read " + fileName.string() + " (" + failure.reason +
               "); started without it and will not write over it until the next start, so changes to it are "
               "kept only until Zephalt quits");
  }
  return T();
}

void LocalStore::loadArchives() {
  std::vector<std::string> names;
  // A listing that fails may pass at once (too many open files): it is tried a second time.
  std::error_code error;
  for (int attempt = 0; attempt < 2; ++attempt) {
    names.clear();
    error.clear();
    for (fs::directory_iterator entries(directory_ / archivesFolder, error), end; !error && entries != end;
         entries.increment(error)) {
      auto name = entries->path().filename().string();
      if (endsWithJson(name)) names.push_back(std::move(name));
    }
    if (!error) break;
  }
  if (error && error != std::errc::no_such_file_or_directory) {
    // The catalogs that are there stay as they are; new ones are still written.
    catalogsUnlisted_ = true;
    {
      std::lock_guard guard(lock_);
      unreadAtStart_.emplace_back(archivesFolder, error.message());
    }
    log_.write("local store: could not list " + std::string(archivesFolder) + " (" + error.message() +
               "); started without its catalogs and will not write over them until the next start, so changes to "
               "them are kept only until Zephalt quits");
  }
  // Name order, so which of two files holding the same id wins does not depend on the file system.
  std::sort(names.begin(), names.end());
  // Not a catalog this build can read (another schema version, a bad date, not JSON, not a file):
  // skipped, and set aside before a record saved under the same name would replace it.
  std::vector<std::optional<ArchiveRecord>> records(names.size());
  forEachConcurrently(largestFirst(directory_ / archivesFolder, names), [&](std::size_t index) {
    records[index] = load<std::optional<ArchiveRecord>>(
        fs::path(archivesFolder) / names[index], [](std::string_view text) { return CatalogCodec::decode(text); });
  });
  std::lock_guard guard(lock_);
  for (auto& record : records) {
    if (!record) continue;
    auto id = record->id;
    cachedArchives_.insert_or_assign(std::move(id), std::make_shared<const ArchiveRecord>(std::move(*record)));
  }
}

void LocalStore::writeOnWriterThread(const fs::path& fileName, const std::string& text) {
  try {
    makeFoldersAgainIfRemoved();
    if (catalogsUnlisted_ && fileName.parent_path() == archivesFolder && !leftAlone_.contains(fileName) &&
        !writtenCatalogs_.contains(fileName)) {
      // A catalog this run could not list: one that is there now was never read.
      std::error_code ignored;
      if (fs::symlink_status(directory_ / fileName, ignored).type() != fs::file_type::not_found)
        leftAlone_.insert(fileName);
      else
        writtenCatalogs_.insert(fileName);
    }
    if (leftAlone_.contains(fileName)) return;
    setAsideIfUnreadable(fileName);
    writeFileAtomically(directory_ / fileName, text);
  } catch (const std::system_error& error) {
    if (isLasting(error.code())) throw StoreWriter::Unwritable(error.code().message());
    throw;
  }
}

void LocalStore::makeFoldersAgainIfRemoved() {
  const bool storeFolderMade = makeFolderIfMissing(directory_);
  if (storeFolderMade) log_.write("local store: " + directory_.string() + " was missing; made it again");
  const bool catalogsMade = makeFolderIfMissing(directory_ / archivesFolder);
  if (catalogsMade)
    log_.write("local store: " + (directory_ / archivesFolder).string() + " was missing; made it again");
  if (!storeFolderMade && !catalogsMade) return;
  // What was there went with the folder: nothing is left unread, or to be set aside, in it.
  const auto wentWithIt = [&](const fs::path& fileName) {
    return storeFolderMade || fileName.parent_path() == archivesFolder;
  };
  std::erase_if(leftAlone_, wentWithIt);
  std::erase_if(unreadable_, wentWithIt);
  catalogsUnlisted_ = false;
  std::function<void()> folderMadeAgain;
  {
    std::lock_guard guard(lock_);
    if (storeFolderMade) folderMadeAgain = folderMadeAgain_;
    // Every file as the store holds it now, behind the writes already in line; the files that
    // went with the folder come back whole before the next start could miss them.
    writeEverything();
  }
  if (folderMadeAgain) folderMadeAgain();
}

void LocalStore::setAsideIfUnreadable(const fs::path& fileName) {
  const auto found = unreadable_.find(fileName);
  if (found == unreadable_.end()) return;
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
      if (error.code() != std::errc::no_such_file_or_directory) throw;
      unreadable_.erase(found);  // gone meanwhile: nothing left to keep
      return;
    }
    fs::path asideName = fileName.parent_path() / aside.filename();
    log_.write("local store: could not read " + fileName.string() + "; kept it as " + asideName.string());
    unreadable_.erase(found);
    return;
  }
  throw StoreWriter::Unwritable("no free name to keep the unreadable " + fileName.string() + " under");
}

StoreWriter::Reports LocalStore::writerReports() {
  return {
      .failing =
          [this](const fs::path& path, const std::string& reason) {
            log_.write("local store: cannot save " + path.string() + ": " + reason +
                       "; keeping the change and trying again");
          },
      .lasting =
          [this](const fs::path& path, const std::string& reason) {
            if (notifier_)
              notifier_->notify("Zephalt can't save its files",
                                "Saving " + path.string() + " in " + directory_.string() + " failed: " + reason +
                                    ". Zephalt keeps your changes and tries again; they are lost if it quits "
                                    "before then.");
          },
      .recovered =
          [this](const fs::path& path) { log_.write("local store: saving works again; saved " + path.string()); },
      .dropped =
          [this](const fs::path& path, const std::string& reason) {
            log_.write("local store: cannot save " + path.string() + ": " + reason +
                       "; the change is kept in memory only");
            if (notifier_)
              notifier_->notify("Zephalt can't save its files",
                                "Saving " + path.string() + " in " + directory_.string() + " failed: " + reason +
                                    ". Zephalt cannot save this change; it is kept only until Zephalt quits.");
          },
      .unsaved =
          [this](const std::vector<fs::path>& paths, const std::string& reason) {
            const std::string line = "could not save " +
                                     listed(paths, [](const fs::path& path) { return path.string(); }) + " in " +
                                     directory_.string() + " before quitting: " + reason;
            log_.write("local store: " + line);
            ActivityLog::reportOnStandardError(line);
          },
  };
}

void LocalStore::tellAboutFilesLeftAlone() {
  if (unreadAtStart_.empty() || !notifier_) return;
  // The catalogs were read on several threads: a fixed order reads better.
  std::sort(unreadAtStart_.begin(), unreadAtStart_.end());
  const bool one = unreadAtStart_.size() == 1;
  const std::string what =
      one ? unreadAtStart_.front().first.string() + " in " + directory_.string() +
                " failed: " + unreadAtStart_.front().second
          : listed(unreadAtStart_, [](const auto& file) { return file.first.string() + " (" + file.second + ")"; }) +
                " in " + directory_.string() + " failed";
  notifier_->notify("Zephalt can't read its files", "Reading " + what + ". Zephalt leaves " +
                                                        (one ? "it as it is" : "them as they are") +
                                                        " for the next start; changes to " + (one ? "it" : "them") +
                                                        " are kept only until Zephalt quits.");
}

LocalStore::~LocalStore() = default;

void LocalStore::writeFile(const fs::path& fileName, StoreWriter::Encode encode) const {
  writer_.write(fileName, std::move(encode));
}

void LocalStore::flush() const { writer_.flush(); }

void LocalStore::finishWrites() const { writer_.finish(); }

AppSettings LocalStore::settings() const {
  std::lock_guard guard(lock_);
  return cachedSettings_;
}

void LocalStore::setSettings(const AppSettings& settings) {
  std::lock_guard guard(lock_);
  cachedSettings_ = settings;
  writeSettings();
}

void LocalStore::writeSettings() const {
  writeFile(settingsFile, [settings = cachedSettings_] { return encodeSettings(settings); });
}

std::vector<QueuedUpload> LocalStore::uploadQueue() const {
  std::lock_guard guard(lock_);
  return cachedQueue_;
}

void LocalStore::setUploadQueue(std::vector<QueuedUpload> queue) {
  std::lock_guard guard(lock_);
  cachedQueue_ = std::move(queue);
  writeUploadQueue();
}

void LocalStore::writeUploadQueue() const {
  // A cheap snapshot: the records' files and plans are shared, not copied.
  writeFile(queueFile, [this, queue = cachedQueue_] { return encodeStoreJson(queue, &queueFragments_); });
}

std::vector<PendingRestore> LocalStore::pendingRestores() const {
  std::lock_guard guard(lock_);
  return cachedRestores_;
}

void LocalStore::setPendingRestores(std::vector<PendingRestore> restores) {
  std::lock_guard guard(lock_);
  cachedRestores_ = std::move(restores);
  writePendingRestores();
}

void LocalStore::writePendingRestores() const {
  writeFile(restoresFile, [restores = cachedRestores_] { return encodeStoreJson(restores); });
}

DownloadLog LocalStore::downloadLog() const {
  std::lock_guard guard(lock_);
  return cachedDownloads_;
}

void LocalStore::setDownloadLog(DownloadLog log) {
  std::lock_guard guard(lock_);
  cachedDownloads_ = std::move(log);
  writeDownloadLog();
}

void LocalStore::writeDownloadLog() const {
  writeFile(downloadsFile, [log = cachedDownloads_] { return encodeStoreJson(log); });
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

void LocalStore::save(ArchiveRecord record) { save(std::make_shared<const ArchiveRecord>(std::move(record))); }

void LocalStore::save(std::shared_ptr<const ArchiveRecord> record) {
  std::lock_guard guard(lock_);
  // A new record in place of the old one: snapshots handed out earlier keep what they had.
  cachedArchives_.insert_or_assign(record->id, record);
  writeCatalog(std::move(record));
}

void LocalStore::writeCatalog(std::shared_ptr<const ArchiveRecord> record) const {
  std::string name = record->id;
  std::replace(name.begin(), name.end(), '/', '_');
  name += ".json";
  writeFile(fs::path(archivesFolder) / name, [record = std::move(record)] { return CatalogCodec::encode(*record); });
}

void LocalStore::writeEverything() const {
  writeSettings();
  writeUploadQueue();
  writePendingRestores();
  writeDownloadLog();
  for (const auto& [id, record] : cachedArchives_) writeCatalog(record);
}

void LocalStore::whenFolderMadeAgain(std::function<void()> action) {
  std::lock_guard guard(lock_);
  folderMadeAgain_ = std::move(action);
}

}  // namespace zephalt
