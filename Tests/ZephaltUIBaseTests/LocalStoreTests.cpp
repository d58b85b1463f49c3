/*
 * Checks LocalStore, which keeps settings, the upload queue, pending restores, the download log
 * and one catalog file per archive in a folder, and reads them back when a new store opens on it.
 * Most tests write with one store, let it end, then open another on the same folder and compare.
 * Damaged, hostile or unreadable files are expected to give defaults, either set aside under an
 * ".unreadable-<time>" name before their first write, or left untouched for the run.
 * openAndWriteEverything turns one open-and-write pass into a text report that whole tests compare
 * against. Two tests run this same program as a child process: one to test as a user without
 * privileges, one to use up the open-file limit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "Support/Unprivileged.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Services/Services.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::TemporaryFolder;
using test::utc;
using test::writeTextFile;

// Two calls with the same arguments give equal records, which the restart tests rely on when they
// compare with a freshly built record. The one object key matches the one file's stored location.
ArchiveRecord record(std::string id, Date createdAt, std::string name = "Folder") {
  ArchiveRecord record;
  record.id = std::move(id);
  record.name = std::move(name);
  record.sourcePath = "/home/ana/" + record.name;
  record.createdAt = createdAt;
  record.status = ArchiveStatus::complete;
  record.files = {{"a.txt", 5, utc(2023, 1, 1), StoredLocation::object("archives/x/files/a.txt")}};
  record.objects = {{"archives/x/files/a.txt", 5, createdAt, false, std::nullopt}};
  return record;
}

// The plan is built with the standard bundling limits from the same one-file list, so a queued
// upload read back can equal a newly built one. Fields not named here keep their defaults.
QueuedUpload queued(std::string id, Date createdAt) {
  const std::vector<ScannedFile> files{{"a.jpg", 10, utc(2023, 1, 1), false}};
  return {.archiveID = std::move(id),
          .name = "Photos",
          .rootPath = "/home/ana/Photos",
          .files = files,
          .plan = planArchive(files, PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                              standardMaxFilesPerBundle),
          .createdAt = createdAt};
}

// Every field is fixed except the id, so two restores compare equal exactly when their ids do.
PendingRestore restore(std::string id) {
  return {.id = std::move(id), .archiveID = "a", .archiveName = "A", .paths = {"x"}, .objectKeys = {"k"}, .days = 3};
}

// Keeps the store's order, so tests can check both which archives came back and their order.
std::vector<std::string> idsOf(const std::vector<ArchiveRecord>& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.id);
  return ids;
}

// HOME and XDG_DATA_HOME are saved first and restored at the end. The checks are EXPECTs, not
// ASSERTs, so a failure still reaches the restoring lines.
TEST(LocalStore, DefaultDirectoryFollowsXDGDataHome) {
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto xdg = saved("XDG_DATA_HOME");
  const auto home = saved("HOME");
  ::setenv("HOME", "/home/ana", 1);
  ::setenv("XDG_DATA_HOME", "/data/ana", 1);
  EXPECT_EQ(LocalStore::defaultDirectory(), fs::path("/data/ana/Zephalt"));
  ::setenv("XDG_DATA_HOME", "relative/data", 1);  // not absolute: ignored
  // A relative XDG_DATA_HOME counts as unset: the folder falls back to HOME/.local/share/Zephalt.
  EXPECT_EQ(LocalStore::defaultDirectory(), fs::path("/home/ana/.local/share/Zephalt"));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(LocalStore::defaultDirectory(), fs::path("/home/ana/.local/share/Zephalt"));
  xdg ? ::setenv("XDG_DATA_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

// Opening makes every missing parent and the archives folder, but writes no file until something
// is assigned, so the archives folder is still empty.
TEST(LocalStore, ANewFolderIsMadeAndStartsEmpty) {
  TemporaryFolder temporary;
  const LocalStore store(temporary / "deep/Zephalt");
  EXPECT_TRUE(fs::is_directory(temporary / "deep/Zephalt/archives"));
  EXPECT_EQ(store.directory(), temporary / "deep/Zephalt");
  EXPECT_EQ(store.settings(), AppSettings());
  EXPECT_EQ(store.downloadLog(), DownloadLog());
  EXPECT_TRUE(store.uploadQueue().empty());
  EXPECT_TRUE(store.pendingRestores().empty());
  EXPECT_TRUE(store.archives().empty());
  EXPECT_EQ(fs::directory_iterator(temporary / "deep/Zephalt/archives"), fs::directory_iterator());
}

// The queue holds a sub-second time and a time before 2000, and the log a leap day, so dates must
// round-trip exactly.
TEST(LocalStore, EverythingComesBackAfterARestart) {
  TemporaryFolder folder;
  AppSettings settings;
  settings.budgetUSD = Decimal("0.1");
  settings.bucket = "b";
  const std::vector queue{queued("q1", utc(2024, 1, 1, 0, 0, 0, 1000)), queued("q2", utc(1999, 12, 31, 23, 59, 59))};
  const std::vector restores{restore("r1"), restore("r2")};
  const DownloadLog log{{{utc(2024, 2, 29, 12, 0, 0, 999000), 100}, {utc(2024, 3, 1), 7}}};
  {
    // This store ends at the closing brace, so its writes are done before the second store reads
    // the folder.
    LocalStore store(folder.path());
    store.setSettings(settings);
    store.setUploadQueue(queue);
    store.setPendingRestores(restores);
    store.setDownloadLog(log);
    store.save(record("2024-01-01-A", utc(2024, 1, 1)));
  }
  const LocalStore store(folder.path());
  EXPECT_EQ(store.settings(), settings);
  EXPECT_EQ(store.uploadQueue(), queue);
  EXPECT_EQ(store.pendingRestores(), restores);
  EXPECT_EQ(store.downloadLog(), log);
  EXPECT_EQ(store.archives(), std::vector{record("2024-01-01-A", utc(2024, 1, 1))});
  // Beyond the round trip, settings.json holds exactly encodeSettings' text and downloads.json
  // decodes with the shared JSON codec.
  EXPECT_EQ(decodeStoreJson<DownloadLog>(readFileContents(folder / "downloads.json")), log);
  EXPECT_EQ(readFileContents(folder / "settings.json"), encodeSettings(settings));
}

// Dates cover the whole range the store must carry, from distantPast to the last millisecond of
// year 9999, and include one millisecond before referenceDate2001 and one before 1970 (a negative
// count). 3000 random millisecond instants are added to these 6.
TEST(LocalStore, MillisecondDatesSurviveARestartExactly) {
  std::mt19937_64 random(7);
  const auto lowest = duration_cast<milliseconds>(distantPast().time_since_epoch()).count();
  const auto highest = duration_cast<milliseconds>(utc(9999, 12, 31).time_since_epoch()).count();
  std::vector<Date> dates{distantPast(),
                          referenceDate2001,
                          referenceDate2001 - milliseconds{1},
                          Date{} - milliseconds{1},
                          utc(2024, 3, 5, 14, 7, 9, 123000),
                          utc(9999, 12, 31, 23, 59, 59, 999000)};
  for (int i = 0; i < 3000; ++i)
    dates.push_back(Date{milliseconds{std::uniform_int_distribution<std::int64_t>(lowest, highest)(random)}});
  std::vector<QueuedUpload> queue;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    queue.push_back(queued("q" + std::to_string(i), dates[i]));
    // retryAt takes the dates in reverse, so each entry pairs two different dates and a swap
    // between fields would show.
    queue.back().retryAt = dates[dates.size() - 1 - i];
  }
  TemporaryFolder folder;
  // The temporary store is destroyed at the end of this statement, before the next line opens
  // another on the same folder.
  LocalStore(folder.path()).setUploadQueue(queue);
  const auto loaded = LocalStore(folder.path()).uploadQueue();
  ASSERT_EQ(loaded.size(), queue.size());
  for (std::size_t i = 0; i < queue.size(); ++i) {
    EXPECT_EQ(loaded[i].createdAt, queue[i].createdAt) << i;
    EXPECT_EQ(loaded[i].retryAt, queue[i].retryAt) << i;
  }
  EXPECT_EQ(loaded, queue);
}

// Each case starts in its own empty folder holding only the bad file. Every value must then be its
// default, and the file must be left byte for byte as it was.
TEST(LocalStore, BadFilesGiveTheirDefaults) {
  const std::string goodQueue = encodeStoreJson(std::vector{queued("q", utc(2024, 1, 1))});
  auto malformedElement = encodeStoreJson(std::vector{queued("q", utc(2024, 1, 1)), queued("p", utc(2024, 1, 1))});
  // rfind hits the last element's key, 10 characters long with its quotes, so the first element
  // stays good. The whole queue must still come back empty, not just the bad element dropped.
  malformedElement.replace(malformedElement.rfind("\"progress\""), 10, "\"progres\"");
  const std::pair<const char*, std::string> cases[] = {
      {"downloads.json", R"({})"},
      {"downloads.json", R"({"entries":[{"bytes":1,"date":1},{"bytes":2}]})"},
      {"downloads.json", R"([])"},
      {"upload-queue.json", malformedElement},
      {"upload-queue.json", R"({})"},
      {"upload-queue.json", goodQueue + "]"},
      {"restores.json", R"([{"id":"x"}])"},
      {"restores.json", "not json"},
      {"settings.json", R"({"restoreDays":"7"})"},
      {"settings.json", R"([])"},
  };
  for (const auto& [name, content] : cases) {
    TemporaryFolder folder;
    writeTextFile(folder / name, content);
    const LocalStore store(folder.path());
    EXPECT_EQ(store.settings(), AppSettings()) << name << ": " << content;
    EXPECT_TRUE(store.uploadQueue().empty()) << name;
    EXPECT_TRUE(store.pendingRestores().empty()) << name;
    EXPECT_EQ(store.downloadLog(), DownloadLog()) << name;
    EXPECT_EQ(readFileContents(folder / name), content) << "a bad file stays until it is replaced";
  }
}

/// One of the store's files: a text the store reads, a key in it that holds a number, and the
/// store operation that writes it.
struct StoreFileCase {
  // Path of the file inside the store folder, "archives/" included for the catalog.
  std::string name;
  // A text the store reads without trouble.
  std::string good;
  // A key in good whose value is a number, for the damaged forms to alter.
  std::string numberKey;
  // Assigns a value that makes the store write this file again.
  std::function<void(LocalStore&)> write;
};

// restoreDays is 7 so good settings differ from the defaults, which lets a test tell a good read
// from a fallback. The catalog case uses id "x" so its file is archives/x.json.
std::vector<StoreFileCase> storeFileCases() {
  AppSettings settings;
  settings.restoreDays = 7;
  return {
      {"settings.json", encodeSettings(settings), "restoreDays", [](LocalStore& s) { s.setSettings(AppSettings()); }},
      {"upload-queue.json", encodeStoreJson(std::vector{queued("q", utc(2024, 1, 1))}), "size",
       [](LocalStore& s) { s.setUploadQueue({queued("new", utc(2024, 2, 1))}); }},
      {"restores.json", encodeStoreJson(std::vector{restore("r")}), "days",
       [](LocalStore& s) { s.setPendingRestores({restore("new")}); }},
      {"downloads.json", encodeStoreJson(DownloadLog{{{utc(2024, 1, 1), 5}}}), "bytes",
       [](LocalStore& s) {
         s.setDownloadLog({{{utc(2024, 2, 1), 9}}});
       }},
      {"archives/x.json", CatalogCodec::encode(record("x", utc(2024, 1, 1))), "size",
       [](LocalStore& s) { s.save(record("x", utc(2024, 2, 1), "new")); }},
  };
}

/// `text` with the value of the first `key` replaced by `value`.
std::string withValue(std::string text, const std::string& key, const std::string& value) {
  // Takes the first colon after the quoted key, skips spaces, and replaces up to the next ',',
  // newline, '}' or ']'. In `"days":3,` the 3 is replaced. A missing key throws, so a case can
  // never quietly leave the text unchanged.
  const auto keyAt = text.find("\"" + key + "\"");
  if (keyAt == std::string::npos) throw std::runtime_error("no " + key + " in " + text);
  const auto start = text.find_first_not_of(" :", text.find(':', keyAt));
  const auto end = text.find_first_of(",\n}]", start);
  // Uses end - start even when no terminator is found; std::string::replace clamps the length to
  // the end of the text.
  return text.replace(start, end - start, value);
}

/// The damaged forms of a store file, each made in the store folder from the file's good text.
const std::pair<const char*, std::function<void(const fs::path&, const StoreFileCase&)>> damagedForms[] = {
    {"truncated",
     [](const fs::path& folder, const StoreFileCase& c) { writeTextFile(folder / c.name, c.good.substr(0, 40)); }},
    {"wrong type",
     [](const fs::path& folder, const StoreFileCase& c) {
       // The number becomes the JSON string "7", well-formed JSON of the wrong type.
       writeTextFile(folder / c.name, withValue(c.good, c.numberKey, "\"7\""));
     }},
    {"huge number",
     [](const fs::path& folder, const StoreFileCase& c) {
       // A whole number far beyond the 64-bit range.
       writeTextFile(folder / c.name, withValue(c.good, c.numberKey, "123456789012345678901234567890"));
     }},
    {"pipe",
     [](const fs::path& folder, const StoreFileCase& c) { ASSERT_EQ(::mkfifo((folder / c.name).c_str(), 0600), 0); }},
    {"folder",
     [](const fs::path& folder, const StoreFileCase& c) { writeTextFile(folder / c.name / "inside", c.good); }},
    {"link elsewhere",
     [](const fs::path& folder, const StoreFileCase& c) {
       // A good file, but not the store's own: its content is not taken, and nothing is written through the link.
       writeTextFile(folder.parent_path() / "elsewhere", c.good);
       // The link sits at the store file's name and points outside the store folder.
       fs::create_symlink(folder.parent_path() / "elsewhere", folder / c.name);
     }},
};

/// Replaces every "20240305T140709Z" in `text` with "<time>".
std::string withoutTimes(const std::string& text) {
  // Built once for every call. The pattern matches the time stamps in set-aside names, so expected
  // texts can use "<time>".
  static const std::regex time("[0-9]{8}T[0-9]{6}Z");
  return std::regex_replace(text, time, "<time>");
}

/// A notifier that notes every notification, from any thread.
class NoteTakingNotifier final : public Notifier {
 public:
  // The mutex guards notes_ because the store may call this from a thread other than the test's.
  void notify(const std::string& title, const std::string& body) override {
    std::lock_guard lock(mutex_);
    notes_.push_back(title + " | " + body);
  }
  // Returns a copy taken under the lock, so the caller reads it without holding the lock.
  std::vector<std::string> notes() {
    std::lock_guard lock(mutex_);
    return notes_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> notes_;
};

/// Opens a store on `folder` with its log in "logs/activity.log", writes every file once, and
/// tells what it found: whether every value started as its default, the entries of the folder
/// and of "archives", the log's lines without their time stamps and the notifications.
std::string openAndWriteEverything(const fs::path& folder) {
  // The log sits inside the store folder under "logs". Its files are left out of the listing
  // below, but its lines go into the report.
  ActivityLog log(folder / "logs/activity.log");
  const auto notifier = std::make_shared<NoteTakingNotifier>();
  std::string report;
  {
    // The store ends at the closing brace, so all writes are finished before the folder is listed.
    LocalStore store(folder, log, notifier);
    const bool defaults = store.settings() == AppSettings() && store.uploadQueue().empty() &&
                          store.pendingRestores().empty() && store.downloadLog() == DownloadLog() &&
                          store.archives().empty();
    report += defaults ? "defaults\n" : "not defaults\n";
    // Writing each file is what sets an unreadable one aside, since that happens just before the
    // file's first write.
    for (const auto& file : storeFileCases()) file.write(store);
  }
  std::vector<std::string> names;
  // Skips the log folder's files and the "inside" file of the folder damage form, so the report
  // lists only store files and set-aside entries.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().parent_path().filename() != "logs" && !entry.path().string().ends_with("/inside"))
      names.push_back(entry.path().lexically_relative(folder).string());
  // Sorting makes the report independent of directory order.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) report += name + "\n";
  std::istringstream lines(readFileContents(folder / "logs/activity.log"));
  // Drops everything before the first space (the time stamp) but keeps the space, giving "log:
  // local store: ...".
  for (std::string line; std::getline(lines, line);) report += "log:" + line.substr(line.find(' ')) + "\n";
  for (const auto& note : notifier->notes()) report += "notified: " + note + "\n";
  return withoutTimes(report);
}

// For every store file and damage form, the store must start on defaults, rename the damaged entry
// to "<name>.unreadable-<time>", log one line, send no notification, and write a fresh regular
// file in its place.
TEST(LocalStore, AFileThatCannotBeReadIsSetAsideBeforeItsFirstWrite) {
  for (const auto& file : storeFileCases()) {
    for (const auto& [form, damage] : damagedForms) {
      SCOPED_TRACE(file.name + ", " + form);
      TemporaryFolder temporary;
      const auto folder = temporary / "Zephalt";
      fs::create_directories(folder / "archives");
      damage(folder, file);
      // symlink_status looks at the entry itself, so a link is seen as a link, not as its target.
      const auto before = fs::symlink_status(folder / file.name).type();
      const bool isFile = before == fs::file_type::regular;
      const std::string damaged = isFile ? readFileContents(folder / file.name) : "";
      const std::string report = openAndWriteEverything(folder);

      const auto aside = file.name + ".unreadable-<time>";
      // Sorted, "archives" comes right after "defaults", and each set-aside name sorts straight
      // after the file it came from.
      std::string expected = "defaults\narchives\n";
      for (const auto* name :
           {"archives/x.json", "downloads.json", "logs", "restores.json", "settings.json", "upload-queue.json"}) {
        expected += std::string(name) + "\n";
        if (name == file.name) expected += aside + "\n";
      }
      expected += "log: local store: could not read " + file.name + "; kept it as " + aside + "\n";
      EXPECT_EQ(report, expected);

      // The original is kept as it was, under its new name.
      std::vector<fs::path> kept;
      // For the catalog case the file lives in archives, so the search runs in the file's own
      // parent folder.
      for (const auto& entry : fs::directory_iterator((folder / file.name).parent_path()))
        if (entry.path().filename().string().starts_with(fs::path(file.name).filename().string() + ".unreadable-"))
          kept.push_back(entry.path());
      ASSERT_EQ(kept.size(), 1u);
      // The set-aside entry keeps its type: a pipe stays a pipe, a folder a folder, a link a link.
      EXPECT_EQ(fs::symlink_status(kept[0]).type(), before);
      if (isFile) {
        EXPECT_EQ(readFileContents(kept[0]), damaged);
      }
      if (std::string(form) == "link elsewhere") {
        // Nothing was written through the link: its target still holds the good text.
        EXPECT_EQ(readFileContents(temporary / "elsewhere"), file.good);
      }
      // The store's write puts a regular file at the name, not a link.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / file.name)));
    }
  }
}

/// The child of the open-file-limit case: opens a store on the folder named on standard input
/// while no file can be opened (the process has used up its open-file limit), then, with files
/// opening again, writes every file once, and prints whether every value started as its default
/// and the entries of the folder.
TEST(LocalStoreReadChild, DISABLED_OpensOutOfDescriptorsAndWritesEverything) {
  std::string line;
  std::getline(std::cin, line);
  const fs::path folder = line;
  {
    // The undefined-behaviour checker looks at an object's type through a pipe the first time it
    // meets that type, which a process out of descriptors cannot make: it would take good objects
    // for bad ones. A first store has it meet every type a store uses.
    TemporaryFolder scratch;
    // Runs before any descriptor is taken and is destroyed at once, so only the checker's setup is
    // done here.
    LocalStore(scratch.path()).setSettings({});
  }
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // Capping the soft limit at 256 keeps the loop below short even where the limit is high.
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  std::vector<int> taken;
  // Opens /dev/null until open fails. EMFILE then confirms the failure came from the open-file
  // limit.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  {
    // The store reads every file while none can be opened. The descriptors are freed before any
    // write, so the writes can succeed.
    auto store = std::make_unique<LocalStore>(folder);
    for (const int fd : taken) ::close(fd);
    const bool defaults = store->settings() == AppSettings() && store->uploadQueue().empty() &&
                          store->pendingRestores().empty() && store->downloadLog() == DownloadLog() &&
                          store->archives().empty();
    std::cout << (defaults ? "defaults\n" : "not defaults\n");
    for (const auto& file : storeFileCases()) file.write(*store);
  }
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    std::cout << entry.path().lexically_relative(folder).string() << "\n";
}

// A read that fails from lack of permission or descriptors must not be taken as damage: nothing is
// set aside, and the file keeps its good text.
TEST(LocalStore, AFileThatFailedToBeReadForAnotherReasonIsLeftAsItIsForTheRun) {
  // Nothing says these files are damaged: the next start may read them well. So the store starts
  // on defaults but never writes over them, and sets nothing aside.
  for (const auto& file : storeFileCases()) {
    SCOPED_TRACE(file.name);
    {
      SCOPED_TRACE("no permission");
      TemporaryFolder temporary;
      const auto folder = temporary / "Zephalt";
      fs::create_directories(folder / "archives");
      writeTextFile(folder / file.name, file.good);
      // Taking every permission bit off the file makes reading it fail for an unprivileged
      // process.
      fs::permissions(folder / file.name, fs::perms::none);
      // Only a process without root's privileges is stopped by the permission bits.
      fs::permissions(temporary.path(), fs::perms::all);
      for (const auto& inside : {folder, folder / "archives"}) fs::permissions(inside, fs::perms::all);
      const auto report = test::runUnprivileged([&] { return openAndWriteEverything(folder); });
      std::string expected = "defaults\narchives\n";
      for (const auto* name :
           {"archives/x.json", "downloads.json", "logs", "restores.json", "settings.json", "upload-queue.json"})
        expected += std::string(name) + "\n";
      // Unlike the damaged case, the report includes a notification as well as the log line.
      expected += "log: local store: could not read " + file.name +
                  " (Permission denied); started without it and will not write over it until the next start, so "
                  "changes to it are kept only until Zephalt quits\n";
      expected += "notified: Zephalt can't read its files | Reading " + file.name + " in " + folder.string() +
                  " failed: Permission denied. Zephalt leaves it as it is for the next start; changes to it are "
                  "kept only until Zephalt quits.\n";
      EXPECT_EQ(report, expected);
      // Read permission is given back so the test can check the content and clean the folder up.
      fs::permissions(folder / file.name, fs::perms::owner_read);
      EXPECT_EQ(readFileContents(folder / file.name), file.good);
    }
    {
      SCOPED_TRACE("too many open files");
      TemporaryFolder folder;
      writeTextFile(folder / file.name, file.good);
      const auto result =
          test::runProcess({fs::read_symlink("/proc/self/exe").string(),
                            "--gtest_filter=LocalStoreReadChild.DISABLED_OpensOutOfDescriptorsAndWritesEverything",
                            "--gtest_also_run_disabled_tests"},
                           folder.path().string() + "\n");
      // A zero exit code means the child's own checks passed and it printed its report.
      ASSERT_EQ(result.exitCode, 0) << result.standardOutput << result.standardError;
      const auto& report = result.standardOutput;
      EXPECT_NE(report.find("defaults\n"), std::string::npos) << report;
      EXPECT_EQ(report.find("unreadable"), std::string::npos) << report;
      EXPECT_EQ(readFileContents(folder / file.name), file.good) << "left exactly as it was";
      for (const auto& other : storeFileCases()) {
        if (other.name == file.name) continue;
        // Each other file appears on its own line of the child's listing, which shows it was
        // written.
        EXPECT_NE(report.find("\n" + other.name + "\n"), std::string::npos) << other.name << " is written";
      }
    }
  }
}

// Good files give no log line, so the log folder is never made. The folder then holds exactly 5
// entries: the four top-level files and archives, with no set-aside or leftover files.
TEST(LocalStore, FilesThatReadWellAreNeitherSetAsideNorLogged) {
  TemporaryFolder folder;
  for (const auto& file : storeFileCases()) writeTextFile(folder / file.name, file.good);
  ActivityLog log(folder / "logs/activity.log");
  {
    LocalStore store(folder.path(), log);
    EXPECT_EQ(store.settings().restoreDays, 7);
    for (const auto& file : storeFileCases()) file.write(store);
  }
  EXPECT_FALSE(fs::exists(folder / "logs"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 5);
}

// The first store sets "first damage" aside on its write. "second damage" is set aside by the
// second store, probably within the same second, so its name must differ from the first.
TEST(LocalStore, AnUnreadableFileIsSetAsideOnceAndNeverOverAnother) {
  TemporaryFolder folder;
  ActivityLog log(folder / "logs/activity.log");
  writeTextFile(folder / "restores.json", "first damage");
  LocalStore(folder.path(), log).setPendingRestores({});
  // A second damaged file set aside within the same second does not replace the first one.
  writeTextFile(folder / "restores.json", "second damage");
  {
    LocalStore store(folder.path(), log);
    store.setPendingRestores({restore("a")});
    // The file is set aside only once per store: the second assignment simply overwrites the file.
    store.setPendingRestores({restore("b")});  // set aside once: the second write just writes
  }
  std::map<std::string, std::string> kept;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path().filename().string().starts_with("restores.json.unreadable-"))
      kept[readFileContents(entry.path())] = entry.path().filename().string();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(kept.contains("first damage"));
  EXPECT_TRUE(kept.contains("second damage"));
  EXPECT_EQ(LocalStore(folder.path()).pendingRestores(), std::vector{restore("b")});
  const auto lines = readFileContents(folder / "logs/activity.log");
  // One log line for each of the two set-aside files.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
}

// Only hidden files named ".<store file>.<upper-case UUID>.tmp", in the folder or in archives,
// count as leftovers of a killed write and are removed when a store opens.
TEST(LocalStore, LeftoversOfKilledWritesAreRemovedWhenTheStoreOpens) {
  TemporaryFolder folder;
  const auto uuid = "0A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3D";
  const std::vector<std::string> leftovers = {
      std::string(".settings.json.") + uuid + ".tmp", std::string(".upload-queue.json.") + uuid + ".tmp",
      std::string(".restores.json.") + uuid + ".tmp", std::string(".downloads.json.") + uuid + ".tmp",
      std::string("archives/.2024_01_01-A.json.") + uuid + ".tmp"};
  // Not the store's: another component's temporary file, names that only look alike, a link.
  const std::vector<std::string> others = {std::string(".account.json.") + uuid + ".tmp",
                                           std::string(".find-space-scan.json.") + uuid + ".tmp",
                                           ".settings.json.0A1B.tmp",
                                           std::string(".settings.json.") + "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d.tmp",
                                           std::string("settings.json.") + uuid + ".tmp",
                                           std::string("archives/.notes.txt.") + uuid + ".tmp",
                                           "archives/.2024_01_01-A.json.tmp"};
  for (const auto& name : leftovers) writeTextFile(folder / name, "{");
  for (const auto& name : others) writeTextFile(folder / name, "{");
  const auto linkName = std::string(".restores.json.") + "1A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3D.tmp";
  writeTextFile(folder / "target", "kept");
  // A link with a leftover's name is kept, and its target keeps its content.
  fs::create_symlink(folder / "target", folder / linkName);

  const LocalStore store(folder.path());
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_symlink(folder / linkName));
  EXPECT_EQ(readFileContents(folder / "target"), "kept");
}

// Archives are not checked here; callers check them where needed.
void expectDefaults(const LocalStore& store, const std::string& what) {
  EXPECT_EQ(store.settings(), AppSettings()) << what;
  EXPECT_TRUE(store.uploadQueue().empty()) << what;
  EXPECT_TRUE(store.pendingRestores().empty()) << what;
  EXPECT_EQ(store.downloadLog(), DownloadLog()) << what;
}

// Each file is alone in its own folder and must give defaults rather than crash, overflow the
// stack or hang. Cases include 100,000 levels of nesting, invalid byte sequences, numbers beyond
// every range, and "entries" given twice.
TEST(LocalStore, HostileFilesNeitherCrashNorHang) {
  // 100,000 '[' followed by 100,000 ']'.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  std::string deepObject;
  for (int i = 0; i < 100'000; ++i) deepObject += "{\"a\":";
  deepObject += "1" + std::string(100'000, '}');
  const std::pair<const char*, std::string> cases[] = {
      {"settings.json", deep},
      {"settings.json", R"({"region":"x","unknown":)" + deepObject + "}"},
      {"settings.json", "{\"region\":\"\xC3\x28\"}"},
      {"settings.json", "{\"region\":\"\xED\xA0\x80\"}"},  // an encoded surrogate is not UTF-8
      {"settings.json", R"({"region":"\ud800"})"},
      {"settings.json", R"({"bucket":"b","restoreDays":1e400})"},
      {"settings.json", R"({"bucket":"b","budgetUSD":1e-99999999999999999999})"},
      {"downloads.json", R"({"entries":[{"bytes":123456789012345678901234567890,"date":1}]})"},
      {"downloads.json", R"({"entries":[{"bytes":1,"date":1e300}]})"},
      {"downloads.json", R"({"entries":[{"bytes":1,"date":1},{"bytes":2,"date":2}],"entries":[{"bytes":3}]})"},
      {"upload-queue.json", deep},
      {"restores.json", "[" + deepObject + "]"},
      {"restores.json", "[\"\xFF\xFE\"]"},
  };
  for (const auto& [name, content] : cases) {
    TemporaryFolder folder;
    writeTextFile(folder / name, content);
    expectDefaults(LocalStore(folder.path()), name + (": " + content.substr(0, 60)));
  }
}

// A pipe would block a reader and /dev/zero never ends, so the store must give defaults and no
// archives without reading them to the end.
TEST(LocalStore, PipesAndDevicesInPlaceOfFilesAreNotRead) {
  TemporaryFolder folder;
  fs::create_directories(folder / "archives");
  for (const auto* name : {"settings.json", "upload-queue.json", "archives/pipe.json"})
    ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0) << name;
  fs::create_symlink("/dev/zero", folder / "restores.json");
  const LocalStore store(folder.path());
  expectDefaults(store, "pipes");
  EXPECT_TRUE(store.archives().empty());
}

// The unknown value is 100 chunks of 1 MiB each.
TEST(LocalStore, AHundredMegabyteStringGivesDefaults) {
  // Read past whole (an unknown key), then a wrong value: every setting takes its default.
  TemporaryFolder folder;
  {
    std::ofstream file(folder / "settings.json", std::ios::binary);
    file << R"({"bucket":"b","unknown":")";
    const std::string chunk(1 << 20, 'z');
    for (int i = 0; i < 100; ++i) file << chunk;
    file << R"(","restoreDays":"7"})";
  }
  expectDefaults(LocalStore(folder.path()), "settings.json");
}

// A catalog and a queue each over 1 GiB must be written and read back whole.
TEST(LocalStore, FilesOverAGibibyteComeBackAfterARestart) {
  // Whatever the store writes it reads back: a catalog or a queue of millions of files passes
  // 1 GiB (here one long name stands for them).
  TemporaryFolder folder;
  // The check needs 3 GiB free; without it the test is skipped rather than failed.
  if (fs::space(folder.path()).available < (std::uintmax_t{3} << 30))
    GTEST_SKIP() << "needs 3 GiB free in " << folder.path();
  // 2^30 + 4096 bytes of name alone, so each file is over 1 GiB.
  const std::size_t length = (std::size_t{1} << 30) + 4096;
  {
    auto big = record("big", utc(2024, 1, 1));
    big.name.assign(length, 'n');
    LocalStore(folder.path()).save(std::move(big));
  }
  EXPECT_GT(fs::file_size(folder / "archives/big.json"), std::uintmax_t{1} << 30);
  {
    const auto archives = LocalStore(folder.path()).sharedArchives();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(archives[0]->name.size(), length);
  }
  // The catalog is removed before the queue test so the two large files never need disk space at
  // once.
  fs::remove(folder / "archives/big.json");

  {
    auto upload = queued("big", utc(2024, 1, 1));
    upload.name.assign(length, 'q');
    LocalStore(folder.path()).setUploadQueue({std::move(upload)});
  }
  EXPECT_GT(fs::file_size(folder / "upload-queue.json"), std::uintmax_t{1} << 30);
  const auto queue = LocalStore(folder.path()).uploadQueue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].name.size(), length);
}

// Only regular files ending in lower-case ".json" whose content decodes with a supported schema
// version are loaded. The id comes from the content: "renamed by hand.json" gives "inside".
// "inside" (January 4) comes after "2024-01-01-A" by date.
TEST(LocalStore, CatalogFolderVariants) {
  TemporaryFolder folder;
  const auto archives = folder / "archives";
  const auto good = record("2024-01-01-A", utc(2024, 1, 1));
  writeTextFile(archives / "2024-01-01-A.json", CatalogCodec::encode(good));
  writeTextFile(archives / "upper.JSON", CatalogCodec::encode(record("upper", utc(2024, 1, 2))));
  writeTextFile(archives / "other.txt", CatalogCodec::encode(record("other", utc(2024, 1, 3))));
  writeTextFile(archives / "renamed by hand.json", CatalogCodec::encode(record("inside", utc(2024, 1, 4))));
  writeTextFile(archives / "not-a-catalog.json", R"({"hello":"world"})");
  writeTextFile(archives / "broken.json", "{");
  writeTextFile(archives / "empty.json", "");
  auto future = record("future", utc(2024, 1, 5));
  future.schemaVersion = 2;
  writeTextFile(archives / "future.json", CatalogCodec::encode(future));
  fs::create_directories(archives / "folder.json");
  writeTextFile(archives / ".2024-01-01-A.json.0A1B.tmp", "{");  // left by an interrupted write

  const LocalStore store(folder.path());
  EXPECT_EQ(idsOf(store.archives()), (std::vector<std::string>{"2024-01-01-A", "inside"}));
  EXPECT_EQ(store.archives().front(), good);
}

// Only one record per id survives. c.json is last both in write order and by name.
TEST(LocalStore, ALaterFileWithTheSameIdWins) {
  TemporaryFolder folder;
  writeTextFile(folder / "archives/b.json", CatalogCodec::encode(record("same", utc(2024, 1, 1), "from b")));
  writeTextFile(folder / "archives/a.json", CatalogCodec::encode(record("same", utc(2024, 1, 1), "from a")));
  writeTextFile(folder / "archives/c.json", CatalogCodec::encode(record("same", utc(2024, 1, 1), "from c")));
  const auto archives = LocalStore(folder.path()).archives();
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(archives[0].name, "from c");
}

// A '/' in an id would make a subfolder, so the file name uses '_' instead. The id itself is read
// back from the content.
TEST(LocalStore, IdsWithSlashesAreSavedUnderUnderscoresAndComeBack) {
  TemporaryFolder folder;
  LocalStore(folder.path()).save(record("2024/03/05-A", utc(2024, 3, 5)));
  EXPECT_TRUE(fs::is_regular_file(folder / "archives/2024_03_05-A.json"));
  EXPECT_EQ(idsOf(LocalStore(folder.path()).archives()), std::vector<std::string>{"2024/03/05-A"});
}

// Order is by createdAt, ties by id: deleted (day - 2 h), z (day - 1 h), then a and c at the same
// time in id order, then b (day + 1 h). A failed archive whose objects are deleted is still
// listed.
TEST(LocalStore, ArchivesAreOldestFirstThenById) {
  TemporaryFolder folder;
  LocalStore store(folder.path());
  const auto day = utc(2024, 3, 5);
  store.save(record("c", day));
  store.save(record("b", day + hours{1}));
  store.save(record("a", day));
  store.save(record("z", day - hours{1}));
  auto gone = record("deleted", day - hours{2});
  gone.status = ArchiveStatus::failed;
  gone.objects[0].deletedAt = day;
  store.save(gone);
  EXPECT_EQ(idsOf(store.archives()), (std::vector<std::string>{"deleted", "z", "a", "c", "b"}));
  // After flush a new store reads the same order from disk.
  store.flush();
  EXPECT_EQ(idsOf(LocalStore(folder.path()).archives()), idsOf(store.archives()));
  std::vector<ArchiveRecord> shared;
  for (const auto& archive : store.sharedArchives()) shared.push_back(*archive);
  EXPECT_EQ(shared, store.archives());
}

// A second save with the same id replaces the entry in memory and rewrites the same file, x.json,
// rather than adding one.
TEST(LocalStore, SavingTwiceKeepsOneEntryAndOneFile) {
  TemporaryFolder folder;
  LocalStore store(folder.path());
  store.save(record("x", utc(2024, 1, 1), "first"));
  store.save(record("x", utc(2024, 1, 1), "second"));
  ASSERT_EQ(store.archives().size(), 1u);
  EXPECT_EQ(store.archives()[0].name, "second");
  store.flush();
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "archives"), fs::directory_iterator()), 1);
  EXPECT_EQ(CatalogCodec::decode(readFileContents(folder / "archives/x.json")).name, "second");
}

// Records handed out by sharedArchives keep their content when a later save replaces that id; only
// the store's own list changes.
TEST(LocalStore, ASharedRecordStaysAsItWasWhenASaveReplacesIt) {
  TemporaryFolder folder;
  LocalStore store(folder.path());
  store.save(record("x", utc(2024, 1, 1), "first"));
  const auto before = store.sharedArchives();
  store.save(record("x", utc(2024, 1, 1), "second"));
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0]->name, "first");
  EXPECT_EQ(store.sharedArchives()[0]->name, "second");
}

// The file is removed behind the store's back. An equal value must still be written again, so no
// assignment is skipped as unchanged.
TEST(LocalStore, EveryAssignmentWritesItsFileAgain) {
  TemporaryFolder folder;
  LocalStore store(folder.path());
  store.setSettings(AppSettings());
  store.flush();
  fs::remove(folder / "settings.json");
  store.setSettings(AppSettings());  // the same value
  store.flush();
  EXPECT_EQ(readFileContents(folder / "settings.json"), encodeSettings(AppSettings()));
}

// A regular file in the path stops the folder from being made. Every assignment must still hold in
// memory, and the file in the way is left as it was.
TEST(LocalStore, AFolderThatCannotBeMadeKeepsValuesInMemory) {
  TemporaryFolder temporary;
  writeTextFile(temporary / "file", "not a folder");
  LocalStore store(temporary / "file/Zephalt");
  AppSettings settings;
  settings.restoreDays = 9;
  store.setSettings(settings);
  store.setUploadQueue({queued("q", utc(2024, 1, 1))});
  store.setPendingRestores({restore("r")});
  store.setDownloadLog({{{utc(2024, 1, 1), 5}}});
  store.save(record("a", utc(2024, 1, 1)));
  EXPECT_EQ(store.settings(), settings);
  EXPECT_EQ(store.uploadQueue().size(), 1u);
  EXPECT_EQ(store.pendingRestores().size(), 1u);
  EXPECT_EQ(store.downloadLog().entries.size(), 1u);
  EXPECT_EQ(idsOf(store.archives()), std::vector<std::string>{"a"});
  EXPECT_EQ(readFileContents(temporary / "file"), "not a folder");
}

/// Everything a store holds, to compare one store with another.
struct StoreContents {
  AppSettings settings;
  std::vector<QueuedUpload> queue;
  std::vector<PendingRestore> restores;
  DownloadLog downloads;
  std::vector<ArchiveRecord> archives;
  bool operator==(const StoreContents&) const = default;
};

StoreContents contentsOf(const LocalStore& store) {
  return {store.settings(), store.uploadQueue(), store.pendingRestores(), store.downloadLog(), store.archives()};
}

/// How many times `text` stands in the file at `path`.
int occurrences(const fs::path& path, const std::string& text) {
  const std::string content = readFileContents(path);
  int count = 0;
  for (auto at = content.find(text); at != std::string::npos; at = content.find(text, at + text.size())) ++count;
  return count;
}

// After a folder is removed under a running store, the next change of any kind must make the
// folder again and write every value, so a new store reads exactly what the old one held.
TEST(LocalStore, AFolderRemovedWhileItRunsComesBackWholeWhicheverFileChangesNext) {
  struct Case {
    const char* name;
    const char* removed;  ///< inside the store folder; empty for the folder itself
    std::function<void(LocalStore&)> change;
  };
  const Case cases[] = {
      {"archives removed, then a setting changes", "archives",
       [](LocalStore& store) {
         auto settings = store.settings();
         settings.restoreDays = 7;
         store.setSettings(settings);
       }},
      {"the store folder removed, then a catalog changes", "",
       [](LocalStore& store) { store.save(record("2024-03-01-C", utc(2024, 3, 1))); }},
      {"the store folder removed, then the restores change", "",
       [](LocalStore& store) { store.setPendingRestores({restore("r3")}); }},
  };
  for (const auto& [name, removed, change] : cases) {
    SCOPED_TRACE(name);
    TemporaryFolder temporary;
    const fs::path folder = temporary / "Zephalt";
    const fs::path logFile = temporary / "activity.log";
    ActivityLog log(logFile);
    StoreContents inMemory;
    int lockTakenAgain = 0;
    {
      LocalStore store(folder, log);
      AppSettings settings;
      settings.setupComplete = true;
      settings.bucket = "b";
      store.setSettings(settings);
      store.setUploadQueue({queued("q1", utc(2024, 1, 1))});
      store.setPendingRestores({restore("r1"), restore("r2")});
      store.setDownloadLog({{{utc(2024, 2, 1), 100}}});
      store.save(record("2024-01-01-A", utc(2024, 1, 1)));
      store.save(record("2024-02-01-B", utc(2024, 2, 1)));
      store.flush();
      // Registered after the first writes, so the count covers only folders made again later.
      store.whenFolderMadeAgain([&] { ++lockTakenAgain; });

      // With removed empty, folder / "" names the store folder itself, so remove_all deletes it
      // all.
      fs::remove_all(folder / removed);
      change(store);
      store.flush();
      inMemory = contentsOf(store);
    }
    EXPECT_EQ(contentsOf(LocalStore(folder)), inMemory) << "the next start has everything";
    const bool storeFolderRemoved = std::string(removed).empty();
    // The callback runs only when the store folder itself is made again, not for archives alone.
    EXPECT_EQ(lockTakenAgain, storeFolderRemoved ? 1 : 0);
    EXPECT_EQ(occurrences(logFile, "local store: " + folder.string() + " was missing; made it again"),
              storeFolderRemoved ? 1 : 0);
    // Both cases lose archives, since removing the store folder removes archives with it, so the
    // archives line appears once each time.
    EXPECT_EQ(occurrences(logFile, "local store: " + (folder / "archives").string() + " was missing; made it again"),
              1);
  }
}

// Writes fail because a file stands where the folder was. The new value stays in memory, and the
// failure is logged once, when the store ends.
TEST(LocalStore, AWriteThatStillFailsWhenTheStoreEndsLeavesTheOldFileForTheNextRun) {
  TemporaryFolder temporary;
  const auto folder = temporary / "Zephalt";
  AppSettings old;
  old.restoreDays = 5;
  LocalStore(folder).setSettings(old);

  ActivityLog log(temporary / "activity.log");
  {
    LocalStore store(folder, log);
    // The folder goes away under the running store (as a read-only or unmounted one would refuse
    // writes); a file in its place makes every write fail.
    fs::rename(folder, temporary / "moved");
    writeTextFile(folder, "in the way");
    AppSettings changed;
    changed.restoreDays = 8;
    store.setSettings(changed);
    store.flush();
    EXPECT_EQ(store.settings(), changed);
  }
  fs::remove(folder);
  fs::rename(temporary / "moved", folder);
  // The old settings.json was never touched, so after the folder returns the next run reads the
  // old value.
  EXPECT_EQ(LocalStore(folder).settings(), old);
  const auto lines = withoutTimes(readFileContents(temporary / "activity.log"));
  EXPECT_NE(lines.find(" local store: could not save settings.json in " + folder.string() +
                       " before quitting: Not a directory\n"),
            std::string::npos)
      << lines;
}

// A 300-byte id gives a catalog name beyond the 255-byte limit. That record stays in memory only,
// and settings are still written after it.
TEST(LocalStore, ACatalogNameTooLongForTheFileSystemIsDroppedWithoutHoldingUpTheRest) {
  TemporaryFolder folder;
  ActivityLog log(folder / "activity.log");
  const std::string id(300, 'a');  // file names hold at most 255 bytes
  const auto notifier = std::make_shared<NoteTakingNotifier>();
  {
    LocalStore store(folder.path(), log, notifier);
    store.save(record(id, utc(2024, 1, 1)));
    AppSettings settings;
    settings.restoreDays = 6;
    store.setSettings(settings);
    store.flush();
    EXPECT_EQ(store.archives().size(), 1u) << "kept in memory";
    EXPECT_EQ(readFileContents(folder / "settings.json"), encodeSettings(settings));
  }
  EXPECT_NE(readFileContents(folder / "activity.log")
                .find(" local store: cannot save archives/" + id +
                      ".json: File name too long; the change is kept in memory only\n"),
            std::string::npos);
  // Exactly one notification, for the catalog.
  EXPECT_EQ(notifier->notes(), std::vector<std::string>{"Zephalt can't save its files | Saving archives/" + id +
                                                        ".json in " + folder.path().string() +
                                                        " failed: File name too long. Zephalt cannot save this "
                                                        "change; it is kept only until Zephalt quits."});
}

// A name JSON cannot carry is kept in memory, but the file keeps the previous queue rather than
// being replaced.
TEST(LocalStore, TextsJsonCannotCarryLeaveTheFileAlone) {
  TemporaryFolder folder;
  LocalStore store(folder.path());
  const std::vector queue{queued("q", utc(2024, 1, 1))};
  store.setUploadQueue(queue);
  auto bad = queued("bad", utc(2024, 1, 1));
  bad.name = "\xFF";
  store.setUploadQueue({bad});
  EXPECT_EQ(store.uploadQueue(), std::vector{bad});
  store.flush();
  EXPECT_EQ(LocalStore(folder.path()).uploadQueue(), queue);
}

// Four threads each assign 10 times. Each thread reads the download log and then sets it in
// separate calls, so the test compares the reloaded log with the store's own rather than with a
// count of entries.
TEST(LocalStore, ManyThreadsWriteInTurn) {
  TemporaryFolder folder;
  LocalStore store(folder.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        AppSettings settings;
        settings.restoreDays = t * 100 + i;
        store.setSettings(settings);
        store.save(record("t" + std::to_string(t), utc(2024, 1, 1)));
        auto log = store.downloadLog();
        log.entries.push_back({utc(2024, 1, 1), 1});
        store.setDownloadLog(log);
      }
    });
  for (auto& thread : threads) thread.join();
  store.flush();
  const LocalStore reloaded(folder.path());
  EXPECT_EQ(reloaded.settings(), store.settings());  // the file holds the last assignment
  // One catalog per thread: t0 to t3.
  EXPECT_EQ(reloaded.archives().size(), 4u);
  EXPECT_EQ(reloaded.downloadLog(), store.downloadLog());
}

}  // namespace
}  // namespace zephalt
